/* Writes the Paradox test tables of this folder with Debian's pxlib.
 * Build and run from this folder (see NOTES.md):
 *   gcc -std=c99 -Wall -Wextra -o /tmp/make_tables make_tables.c -lpx && /tmp/make_tables
 * or, to write only some of them: /tmp/make_tables pxlib_cp866.db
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
static pxfield_t* fieldList(int count)
{
    pxfield_t* fields = calloc((size_t)count, sizeof *fields);
    if (!fields)
        exit(1);
    return fields;
}

static void setField(pxfield_t* f, const char* name, char type, int len, int decimals)
{
    f->px_fname = strdup(name);
    f->px_ftype = type;
    f->px_flen = len;
    f->px_fdc = decimals;
}

static pxdoc_t* create(pxfield_t* fields, int count, const char* path, int type)
{
    pxdoc_t* doc = PX_new2(onError, NULL, NULL, NULL);
    if (!doc || PX_create_file(doc, fields, count, path, type) < 0) {
        fprintf(stderr, "cannot create %s\n", path);
        exit(1);
    }
    return doc;
}

static void finish(pxdoc_t* doc)
{
    PX_close(doc);
    PX_delete(doc);
}

/* One field of each type pxlib writes without a BLOb file, and a name in cp1252. */
static void typesTable(void)
{
    enum { Count = 14 };
    pxfield_t* f = fieldList(Count);
    setField(&f[0], "Id", pxfAutoInc, 4, 0);
    setField(&f[1], "Name", pxfAlpha, 20, 0);
    setField(&f[2], "Born", pxfDate, 4, 0);
    setField(&f[3], "Count", pxfShort, 2, 0);
    setField(&f[4], "Total", pxfLong, 4, 0);
    setField(&f[5], "Price", pxfCurrency, 8, 0);
    setField(&f[6], "Ratio", pxfNumber, 8, 0);
    setField(&f[7], "Active", pxfLogical, 1, 0);
    setField(&f[8], "Starts", pxfTime, 4, 0);
    setField(&f[9], "Stamp", pxfTimestamp, 8, 0);
    setField(&f[10], "Amount", pxfBCD, 17, 4);
    setField(&f[11], "Raw", pxfBytes, 16, 0);
    setField(&f[12], "Notes", pxfMemoBLOb, 30, 0);
    setField(&f[13], "Gr\xF6\xDF" "e", pxfShort, 2, 0); /* "Größe" in cp1252 */

    pxdoc_t* doc = create(f, Count, "pxlib_types.db", pxfFileTypNonIndexDB);
    PX_set_parameter(doc, "tablename", "pxlib_types");
    finish(doc);
}

/* A protected table with a few records, so its data blocks are scrambled. */
static void secretTable(void)
{
    enum { Count = 2 };
    pxfield_t* f = fieldList(Count);
    setField(&f[0], "Code", pxfLong, 4, 0);
    setField(&f[1], "Label", pxfAlpha, 12, 0);

    pxdoc_t* doc = create(f, Count, "pxlib_secret.db", pxfFileTypNonIndexDB);
    PX_set_parameter(doc, "tablename", "pxlib_secret");
    PX_set_parameter(doc, "password", "secret");
    char record[16];
    const char* labels[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        memset(record, 0, sizeof record);
        PX_put_data_long(doc, record, 4, i + 1);
        PX_put_data_alpha(doc, record + 4, 12, (char*)labels[i]);
        if (PX_put_record(doc, record) < 0)
            exit(1);
    }
    finish(doc);
}

/* Code page 866 with Cyrillic names in its bytes; pxlib still writes the sort order
 * ANSIINTL (0x62), as it does for every table. */
static void cp866Table(void)
{
    enum { Count = 3 };
    pxfield_t* f = fieldList(Count);
    setField(&f[0], "\x88\xAC\xEF", pxfAlpha, 20, 0);         /* "Имя" */
    setField(&f[1], "\x96\xA5\xAD\xA0", pxfNumber, 8, 0);    /* "Цена" */
    setField(&f[2], "\x84\xA0\xE2\xA0", pxfDate, 4, 0);      /* "Дата" */

    pxdoc_t* doc = create(f, Count, "pxlib_cp866.db", pxfFileTypNonIndexDB);
    PX_set_parameter(doc, "tablename", "pxlib_cp866");
    PX_set_value(doc, "codepage", 866);
    finish(doc);
}

static int wanted(int argc, char** argv, const char* name)
{
    if (argc < 2)
        return 1;
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], name) == 0)
            return 1;
    return 0;
}

/* Writes the tables named on the command line, or all of them. */
int main(int argc, char** argv)
{
    PX_boot();
    if (wanted(argc, argv, "pxlib_types.db"))
        typesTable();
    if (wanted(argc, argv, "pxlib_secret.db"))
        secretTable();
    if (wanted(argc, argv, "pxlib_cp866.db"))
        cp866Table();
    PX_shutdown();
    return 0;
}
