#!/usr/bin/python3
"""Writes the sample tables of this folder with independent writers: python3-dbf for the dBase
tables and Debian's pxlib (through ctypes) for the Paradox ones.

    sudo apt-get install python3-dbf libpx0   # libpx0 is pxlib's library
    cd examples && /usr/bin/python3 make_examples.py

The dBase 7 and Paradox 4 samples are real tables from public repositories (see NOTES.md):
no writer on Debian makes those versions.
"""
import ctypes
import datetime
import os

import dbf


def dbase_tables():
    customer = dbf.Table(
        "CUSTOMER.DBF",
        "CUST_ID N(6,0); NAME C(40); CITY C(25); BIRTH D; CREDIT N(10,2); ACTIVE L; NOTES M",
        dbf_type="db3",
    )
    customer.open(dbf.READ_WRITE)
    customer.append((1, "Ada Lovelace", "London", datetime.date(1815, 12, 10), 1500.5, True,
                     "Prefers letters to calls."))
    customer.append((2, "Alan Turing", "Manchester", datetime.date(1912, 6, 23), 250.0, False,
                     ""))
    customer.close()

    orders = dbf.Table(
        "ORDERS.DBF",
        "ORDER_ID I; CUST_ID N(6,0); PLACED T; AMOUNT Y; WEIGHT B; SHIPPED L; "
        "NOTE C(30) NULL; REMARKS M",
        dbf_type="vfp",
    )
    orders.open(dbf.READ_WRITE)
    orders.append((1, 1, datetime.datetime(2024, 3, 1, 9, 30), 120.25, 2.5, True, None, ""))
    orders.close()


class Field(ctypes.Structure):
    _fields_ = [("px_fname", ctypes.c_void_p), ("px_ftype", ctypes.c_char),
                ("px_flen", ctypes.c_int), ("px_fdc", ctypes.c_int)]


def paradox_table(px, libc, path, fields, password=None):
    # pxlib frees the field list and its names itself, so both come from the C allocator.
    libc.calloc.restype = ctypes.c_void_p
    libc.strdup.restype = ctypes.c_void_p
    libc.strdup.argtypes = [ctypes.c_char_p]
    array = ctypes.cast(libc.calloc(len(fields), ctypes.sizeof(Field)), ctypes.POINTER(Field))
    for i, (name, code, length, decimals) in enumerate(fields):
        array[i].px_fname = libc.strdup(name.encode("cp1252"))
        array[i].px_ftype = bytes([code])
        array[i].px_flen = length
        array[i].px_fdc = decimals
    px.PX_new.restype = ctypes.c_void_p
    doc = ctypes.c_void_p(px.PX_new())
    if px.PX_create_file(doc, array, len(fields), path.encode(), 2) < 0:
        raise SystemExit("pxlib cannot create " + path)
    px.PX_set_parameter(doc, b"tablename", os.path.splitext(path)[0].encode())
    if password:
        px.PX_set_parameter(doc, b"password", password.encode())
    px.PX_close(doc)
    px.PX_delete(doc)


def paradox_tables():
    px = ctypes.CDLL("libpx.so.0")
    libc = ctypes.CDLL("libc.so.6")
    px.PX_boot()
    paradox_table(px, libc, "PRODUCTS.DB", [
        ("Product no", 0x16, 4, 0),   # autoincrement
        ("Name", 0x01, 30, 0),        # alpha
        ("In stock", 0x03, 2, 0),     # short
        ("Sold", 0x04, 4, 0),         # long
        ("Price", 0x05, 8, 0),        # money
        ("Weight", 0x06, 8, 0),       # number
        ("Exact price", 0x17, 17, 2), # BCD with 2 decimals
        ("Available", 0x09, 1, 0),    # logical
        ("Added", 0x02, 4, 0),        # date
        ("Opens at", 0x14, 4, 0),     # time
        ("Changed", 0x15, 8, 0),      # timestamp
        ("Bar code", 0x18, 13, 0),    # bytes
        ("Description", 0x0C, 40, 0), # memo with 30 bytes kept in the record
        ("Photo", 0x10, 10, 0),       # graphic
    ])
    paradox_table(px, libc, "SALARIES.DB", [
        ("Employee", 0x04, 4, 0),
        ("Name", 0x01, 30, 0),
        ("Salary", 0x05, 8, 0),
    ], password="tabledoc")
    px.PX_shutdown()


if __name__ == "__main__":
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    dbase_tables()
    paradox_tables()
