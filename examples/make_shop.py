#!/usr/bin/python3
"""Writes the sample shop database of this folder: four Visual FoxPro tables written by
python3-dbf, each with a structural index (.CDX), and their database container SHOP.DBC with
its memo SHOP.DCT, which give the tables and fields their long names, comments and captions,
each table's primary key, and the persistent relations between them with their rules.

    sudo apt-get install python3-dbf
    cd examples && /usr/bin/python3 make_shop.py

python3-dbf writes the tables; no writer on Debian makes compound indexes or database
containers, so those are written here byte by byte, after the layouts in keys.md of the
developers' references (the FoxPro compact index header, the tag directory, the container's
object table and its property entries). Only definitions are written: the index files hold
no keys, as tabledoc never reads them.
"""
import datetime
import struct

import dbf

CONTAINER = "SHOP.DBC"

# Each table: its file, its long name and comment, its fields (header name, type, long name,
# caption, comment), the rows, and the index tags (name, key, filter, options, descending).
# Options: 0x60 compact compound; 0x01 unique; 0x04 candidate.
TABLES = [
    {
        "file": "CLIENTS.DBF",
        "name": "clients",
        "comment": "The shop's customers, one row each.",
        "structure": "CLIENT_ID I; NAME C(40); CITY C(25); SINCE D",
        "fields": [
            ("CLIENT_ID", "client_id", "Client", "The number the shop gives a client."),
            ("NAME", "client_name", "Name", "The client's full name, as on the invoice."),
            ("CITY", "city", "City", ""),
            ("SINCE", "client_since", "Client since", "When the first order came in."),
        ],
        "rows": [
            (1, "Ada Lovelace", "London", datetime.date(2019, 3, 4)),
            (2, "Alan Turing", "Manchester", datetime.date(2021, 6, 23)),
        ],
        "tags": [
            ("CLIENT_ID", "client_id", "", 0x64, False),
            ("NAME", "UPPER(name)", "", 0x60, False),
            ("CITY", "city", "!DELETED()", 0x60, False),
        ],
        "primary": "CLIENT_ID",
    },
    {
        "file": "INVOICES.DBF",
        "name": "invoices",
        "comment": "What each client ordered, one invoice a row.",
        "structure": "INVOICE_ID I; CLIENT_ID I; ISSUED D; TOTAL Y; STATUS C(1)",
        "fields": [
            ("INVOICE_ID", "invoice_id", "Invoice", "The invoice's number."),
            ("CLIENT_ID", "client_id", "Client", "Who the invoice is for."),
            ("ISSUED", "issued_on", "Issued", ""),
            ("TOTAL", "total", "Total", "The sum of its lines, tax included."),
            ("STATUS", "status", "Status", "O open, P paid, C cancelled."),
        ],
        "rows": [
            (1, 1, datetime.date(2024, 3, 1), 120.25, "P"),
            (2, 2, datetime.date(2024, 3, 2), 48.0, "O"),
        ],
        "tags": [
            ("INVOICE_ID", "invoice_id", "", 0x64, False),
            ("CLIENT_ID", "client_id", "", 0x60, False),
            ("ISSUED", "issued_on", "", 0x60, True),
            ("OPEN", "client_id", "status = 'O'", 0x60, False),
        ],
        "primary": "INVOICE_ID",
    },
    {
        "file": "LINES.DBF",
        "name": "invoice_lines",
        "comment": "The lines of each invoice.",
        "structure": "INVOICE_ID I; LINE I; ITEM_ID I; QTY N(5,0)",
        "fields": [
            ("INVOICE_ID", "invoice_id", "Invoice", "The invoice the line belongs to."),
            ("LINE", "line", "Line", "Its place on the invoice, from 1."),
            ("ITEM_ID", "item_id", "Item", "What was sold."),
            ("QTY", "quantity", "Quantity", ""),
        ],
        "rows": [
            (1, 1, 10, 2),
            (1, 2, 11, 1),
            (2, 1, 10, 4),
        ],
        "tags": [
            ("LINE_KEY", "STR(invoice_id,10)+STR(line,5)", "", 0x64, False),
            ("INVOICE_ID", "invoice_id", "", 0x60, False),
            ("ITEM_ID", "item_id", "", 0x60, False),
        ],
        "primary": "LINE_KEY",
    },
    {
        "file": "ITEMS.DBF",
        "name": "items",
        "comment": "What the shop sells.",
        "structure": "ITEM_ID I; TITLE C(40); PRICE Y",
        "fields": [
            ("ITEM_ID", "item_id", "Item", "The item's number."),
            ("TITLE", "title", "Title", ""),
            ("PRICE", "price", "Price", "The price of one, tax included."),
        ],
        "rows": [
            (10, "Notebook", 12.0),
            (11, "Fountain pen", 96.25),
        ],
        "tags": [
            ("ITEM_ID", "item_id", "", 0x64, False),
            ("TITLE", "UPPER(title)", "", 0x60, False),
        ],
        "primary": "ITEM_ID",
    },
]

# The persistent relations: child table, child tag, parent table, parent tag, the rules
# (update, delete, insert: C cascade, R restrict, I ignore). LINES.ITEM_ID -> ITEMS is left
# undeclared: tabledoc shows it as implied by the field's name, type and size.
RELATIONS = [
    ("invoices", "CLIENT_ID", "clients", "CLIENT_ID", "CRI"),
    ("invoice_lines", "INVOICE_ID", "invoices", "INVOICE_ID", "CCR"),
]


def put(buffer, offset, data):
    buffer[offset:offset + len(data)] = data


def compact_header(key, filter_text, options, descending, root=1024):
    """One FoxPro compact index header of 1024 bytes: a tag's, or the tag directory's."""
    header = bytearray(1024)
    put(header, 0, struct.pack("<I", root))
    put(header, 4, struct.pack("<I", 0xFFFFFFFF))
    put(header, 12, struct.pack("<H", 10))
    header[14] = options
    header[15] = 1
    put(header, 502, struct.pack("<H", 1 if descending else 0))
    put(header, 504, struct.pack("<H", len(key) + 1))
    put(header, 506, struct.pack("<H", len(filter_text) + 1))
    put(header, 510, struct.pack("<H", len(key) + 1))
    put(header, 512, key.encode("ascii"))
    put(header, 512 + len(key) + 1, filter_text.encode("ascii"))
    return header


def cdx(tags):
    """A compound index: the directory's header, its one leaf of tag names, a header a tag."""
    directory = 1024
    out = compact_header("", "", 0xE0, False, directory)
    out += bytearray(512)
    put(out, directory, struct.pack("<HH", 3, len(tags)))
    put(out, directory + 4, struct.pack("<II", 0xFFFFFFFF, 0xFFFFFFFF))
    put(out, directory + 14, struct.pack("<I", 0x00FFFFFF))
    out[directory + 18] = 0x0F
    out[directory + 19] = 0x0F
    out[directory + 20:directory + 24] = bytes([24, 4, 4, 4])
    end = directory + 512
    # The leaf's entries: a 24-bit offset, then 4 bits of duplicates and 4 of trailing blanks;
    # the names packed from the node's end, in the entries' order.
    for i, (name, _key, _filter, _options, _descending) in enumerate(tags):
        offset = 1536 + 1024 * i
        put(out, directory + 24 + 4 * i, struct.pack("<I", offset | ((10 - len(name)) << 28)))
        end -= len(name)
        put(out, end, name.encode("ascii"))
    for name, key, filter_text, options, descending in tags:
        options |= 0x08 if filter_text else 0
        out += compact_header(key, filter_text, options, descending)
    return bytes(out)


def properties(entries):
    """A container object's properties: per entry its length (these 7 bytes included), 0x01,
    its id (big-endian) and its value, NUL-ended."""
    out = bytearray()
    for ident, value in entries:
        data = value.encode("cp1252") + b"\0"
        out += struct.pack("<I", 7 + len(data)) + b"\x01" + struct.pack(">H", ident) + data
    return bytes(out)


PATH, COMMENT, DEFAULT, RELATED_CHILD, RELATED_TABLE, RELATED_TAG, PRIMARY_KEY, CAPTION = (
    1, 7, 11, 13, 18, 19, 20, 56)


def container():
    """SHOP.DBC, a Visual FoxPro table of objects, and its memo SHOP.DCT of their properties."""
    objects = [(1, 1, "Database", "Database", b"")]
    next_id = 2
    table_ids = {}
    for table in TABLES:
        table_id = next_id
        next_id += 1
        table_ids[table["name"]] = table_id
        objects.append((table_id, 1, "Table", table["name"], properties([
            (PATH, table["file"].lower()),
            (COMMENT, table["comment"]),
            (PRIMARY_KEY, table["primary"]),
        ])))
        for _header, long_name, caption, comment in table["fields"]:
            entries = [(CAPTION, caption)]
            if comment:
                entries.append((COMMENT, comment))
            objects.append((next_id, table_id, "Field", long_name, properties(entries)))
            next_id += 1
    for child, child_tag, parent, parent_tag, rules in RELATIONS:
        objects.append((next_id, table_ids[child], "Relation", "Relation %d" % (next_id - 1),
                        properties([(RELATED_CHILD, child_tag), (RELATED_TABLE, parent),
                                    (RELATED_TAG, parent_tag)]), rules))
        next_id += 1

    # The memo: a 512-byte header (next free block, block size 64), then blocks of a type and
    # a length (big-endian) and the data.
    block_size = 64
    memo = bytearray(512)
    blocks = []
    for entry in objects:
        data = entry[4]
        if not data:
            blocks.append(0)
            continue
        blocks.append(len(memo) // block_size)
        block = struct.pack(">II", 1, len(data)) + data
        block += bytes(-len(block) % block_size)
        memo += block
    put(memo, 0, struct.pack(">I", len(memo) // block_size))
    put(memo, 6, struct.pack(">H", block_size))

    # The table: its fields as Visual FoxPro's container has them.
    fields = [("OBJECTID", b"I", 4), ("PARENTID", b"I", 4), ("OBJECTTYPE", b"C", 10),
              ("OBJECTNAME", b"C", 128), ("PROPERTY", b"M", 4), ("CODE", b"M", 4),
              ("RIINFO", b"C", 6), ("USER", b"M", 4)]
    record_length = 1 + sum(size for _name, _type, size in fields)
    header_length = 32 + 32 * len(fields) + 1 + 263
    header = bytearray(header_length)
    header[0] = 0x30
    header[1:4] = bytes([124, 3, 1])
    put(header, 4, struct.pack("<IHH", len(objects), header_length, record_length))
    header[28] = 0x04 | 0x02  # a container, with a memo
    header[29] = 0x03  # code page 1252
    offset = 1
    for i, (name, kind, size) in enumerate(fields):
        descriptor = bytearray(32)
        put(descriptor, 0, name.encode("ascii"))
        descriptor[11] = kind[0]
        put(descriptor, 12, struct.pack("<I", offset))
        descriptor[16] = size
        descriptor[18] = 0x04 if kind == b"M" else 0  # binary memo
        put(header, 32 + 32 * i, descriptor)
        offset += size
    header[32 + 32 * len(fields)] = 0x0D
    records = bytearray()
    for entry, block in zip(objects, blocks):
        ident, parent, kind, name = entry[:4]
        rules = entry[5] if len(entry) > 5 else ""
        records += b" " + struct.pack("<ii", ident, parent)
        records += kind.encode("ascii").ljust(10) + name.encode("cp1252").ljust(128)
        records += struct.pack("<II", block, 0) + rules.encode("ascii").ljust(6)
        records += struct.pack("<I", 0)
    with open(CONTAINER, "wb") as out:
        out.write(header + records + b"\x1A")
    with open("SHOP.DCT", "wb") as out:
        out.write(memo)


def tables():
    for table in TABLES:
        written = dbf.Table(table["file"], table["structure"], dbf_type="vfp", codepage="cp1252")
        written.open(dbf.READ_WRITE)
        for row in table["rows"]:
            written.append(row)
        written.close()
        # Into the container: byte 28 announces the structural index, the backlink after the
        # field descriptors names the container.
        with open(table["file"], "r+b") as file:
            head = bytearray(file.read(32))
            header_length = struct.unpack_from("<H", head, 8)[0]
            # The same last update on every run, so that the files come out the same.
            file.seek(1)
            file.write(bytes([124, 3, 4]))
            file.seek(28)
            file.write(bytes([head[28] | 0x01]))
            file.seek(header_length - 263)
            file.write(CONTAINER.lower().encode("ascii").ljust(263, b"\0"))
        with open(table["file"][:-4] + ".CDX", "wb") as out:
            out.write(cdx(table["tags"]))


if __name__ == "__main__":
    tables()
    container()
