/* Writes the keyed Paradox table of this folder and its primary index with Debian's pxlib.
 * Build and run from this folder (see NOTES.md):
 *   gcc -std=c99 -Wall -Wextra -o /tmp/make_index make_index.c -lpx && /tmp/make_index
 */
#define _POSIX_C_SOURCE 200809L
#include <paradox.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void onError(pxdoc_t* doc, int type, const char* msg, void* data)
{
    (void)doc;
    (void)data;
    fprintf(stderr, "pxlib (%d): %s\n", type, msg);
    if (type != PX_Warning)
        exit(1);
}

/* pxlib takes ownership of the field list and frees it, names included. */
static pxfield_t* fields(int count)
{
    pxfield_t* f = calloc((size_t)count, sizeof *f);
    if (!f)
        exit(1);
    f[0].px_fname = strdup("Code");
    f[0].px_ftype = pxfLong;
    f[0].px_flen = 4;
    if (count > 1) {
        f[1].px_fname = strdup("Label");
        f[1].px_ftype = pxfAlpha;
        f[1].px_flen = 12;
    }
    return f;
}

static pxdoc_t* newDoc(void)
{
    pxdoc_t* doc = PX_new2(onError, NULL, NULL, NULL);
    if (!doc)
        exit(1);
    return doc;
}

int main(void)
{
    PX_boot();

    pxdoc_t* table = newDoc();
    if (PX_create_file(table, fields(2), 2, "KEYED.DB", pxfFileTypIndexDB) < 0)
        exit(1);
    PX_set_parameter(table, "tablename", "KEYED");
    PX_set_value(table, "numprimkeys", 1);
    const char* labels[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        char record[16];
        memset(record, 0, sizeof record);
        PX_put_data_long(table, record, 4, i + 1);
        PX_put_data_alpha(table, record + 4, 12, (char*)labels[i]);
        if (PX_put_record(table, record) < 0)
            exit(1);
    }
    PX_close(table);
    PX_delete(table);

    table = newDoc();
    if (PX_open_file(table, "KEYED.DB") < 0)
        exit(1);
    pxdoc_t* index = newDoc();
    if (PX_create_file(index, fields(1), 1, "KEYED.PX", pxfFileTypPrimIndex) < 0)
        exit(1);
    if (PX_write_primary_index(table, index) < 0)
        exit(1);
    PX_close(index);
    PX_delete(index);
    PX_close(table);
    PX_delete(table);

    PX_shutdown();
    return 0;
}
