/* Keyed Paradox tables and their primary indexes (.PX), written by pxlib for the tests of the
   companion readers. Build and run in this folder:
       gcc -std=c99 -Wall -Wextra -o /tmp/make_keyed make_keyed.c -lpx && /tmp/make_keyed */
#define _POSIX_C_SOURCE 200809L
#include <paradox.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct field {
    const char *name;
    char type;
    int length;
};

static pxfield_t *fields_of(const struct field *f, int n)
{
    pxfield_t *out = calloc((size_t)n, sizeof(pxfield_t));
    for (int i = 0; i < n; i++) {
        out[i].px_fname = strdup(f[i].name);
        out[i].px_ftype = f[i].type;
        out[i].px_flen = f[i].length;
        out[i].px_fdc = 0;
    }
    return out;
}

/* Writes stem.DB with n fields, the first keys of them the key, and rows of text values;
   then stem.PX over index_fields (the key fields, or others to make an index that does not
   fit), unless index_fields is NULL. */
static void make(const char *stem, const struct field *f, int n, int keys, int nrows,
                 const char *const *rows, const struct field *index_fields)
{
    char db[64], px[64];
    snprintf(db, sizeof db, "%s.DB", stem);
    snprintf(px, sizeof px, "%s.PX", stem);
    remove(db);
    remove(px);
    pxdoc_t *doc = PX_new();
    if (PX_create_file(doc, fields_of(f, n), n, db, pxfFileTypIndexDB) < 0) {
        fprintf(stderr, "cannot create %s\n", db);
        exit(1);
    }
    PX_set_value(doc, "numprimkeys", (float)keys);
    PX_set_value(doc, "codepage", 1252);
    PX_set_tablename(doc, stem);
    const int size = PX_get_recordsize(doc);
    char *record = malloc((size_t)size);
    for (int r = 0; r < nrows; r++) {
        memset(record, 0, (size_t)size);
        int offset = 0;
        for (int i = 0; i < n; i++) {
            const char *v = rows[r * n + i];
            switch (f[i].type) {
            case pxfAlpha:
                PX_put_data_alpha(doc, record + offset, f[i].length, (char *)v);
                break;
            case pxfShort:
                PX_put_data_short(doc, record + offset, 2, (short)atoi(v));
                break;
            case pxfLong:
                PX_put_data_long(doc, record + offset, 4, atoi(v));
                break;
            case pxfNumber:
                PX_put_data_double(doc, record + offset, 8, atof(v));
                break;
            case pxfDate: {
                int y, m, d;
                sscanf(v, "%d-%d-%d", &y, &m, &d);
                PX_put_data_long(doc, record + offset, 4, PX_GregorianToSdn(y, m, d) - 1721425);
                break;
            }
            }
            offset += f[i].length;
        }
        PX_put_record(doc, record);
    }
    free(record);
    if (index_fields != NULL) {
        pxdoc_t *index = PX_new();
        PX_create_file(index, fields_of(index_fields, keys), keys, px, pxfFileTypPrimIndex);
        PX_write_primary_index(doc, index);
        PX_close(index);
        PX_delete(index);
    }
    PX_close(doc);
    PX_delete(doc);
}

int main(void)
{
    PX_boot();

    /* Three key fields of three types, then two more fields. */
    const struct field items[] = {{"Region", pxfAlpha, 6},
                                  {"Day", pxfDate, 4},
                                  {"Seq", pxfShort, 2},
                                  {"Amount", pxfNumber, 8},
                                  {"Note", pxfAlpha, 20}};
    const char *const item_rows[] = {"North", "2024-01-31", "1", "12.5",  "first",
                                     "North", "2024-02-01", "1", "7.25",  "second",
                                     "South", "2024-01-31", "2", "100",   "third"};
    make("ITEMS", items, 5, 3, 3, item_rows, items);

    /* One Long key; its .PX was written for an Alpha key, as if the table had changed. */
    const struct field codes[] = {{"Code", pxfLong, 4}, {"Label", pxfAlpha, 12}};
    const struct field other_key[] = {{"Code", pxfAlpha, 10}};
    const char *const code_rows[] = {"1", "one", "2", "two"};
    make("CODES", codes, 2, 1, 2, code_rows, other_key);

    /* Keyed, with no .PX beside it. */
    const struct field lone[] = {{"Id", pxfLong, 4}, {"Name", pxfAlpha, 10}};
    const char *const lone_rows[] = {"1", "solo"};
    make("LONE", lone, 2, 1, 1, lone_rows, NULL);

    PX_shutdown();
    return 0;
}
