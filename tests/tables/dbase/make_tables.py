#!/usr/bin/python3
"""Writes the small dBase tables of this folder with independent writers.

Run from this folder with Debian's python3-dbf 0.96.005 and shapelib 1.5.0 installed:
    /usr/bin/python3 make_tables.py
The header's date of last update is today's, so the bytes change from run to run; nothing
else should.
"""
import datetime
import os
import subprocess

import dbf

HERE = os.path.dirname(os.path.abspath(__file__))


def python_dbf(name, fields, dbf_type, codepage, record):
    path = os.path.join(HERE, name)
    table = dbf.Table(path, fields, dbf_type=dbf_type, codepage=codepage)
    table.open(dbf.READ_WRITE)
    table.append(record)
    table.close()


def main():
    python_dbf('db3.dbf', 'name C(20); qty N(5,0); price N(8,2); born D; ok L; notes M',
               'db3', 'cp850',
               ('Ada', 3, 12.5, datetime.date(1815, 12, 10), True, 'first'))
    # A Clipper character field longer than 255 keeps its high byte in the decimals byte.
    python_dbf('clp.dbf', 'longtext C(300); code N(3,0); when D', 'clp', 'cp437',
               ('x' * 300, 7, datetime.date(2024, 1, 2)))
    python_dbf('fp.dbf', 'name C(10); amount F(10,3); total N(12,2); ok L; notes M; pic G',
               'fp', 'cp1252', ('Bob', 1.25, 100.5, False, 'memo', None))
    # A nullable field makes the writer add the hidden _NullFlags column.
    python_dbf('vfp.dbf', 'name C(20) NULL; price Y; stamp T; count I; ratio B; notes M',
               'vfp', 'cp1251',
               (None, 9.99, datetime.datetime(2024, 1, 2, 3, 4, 5), 42, 0.5, 'note'))

    shp = os.path.join(HERE, 'shapelib.dbf')
    if os.path.exists(shp):
        os.remove(shp)
    subprocess.run(['dbfcreate', shp, '-s', 'NAME', '16', '-n', 'AREA', '12', '3',
                    '-n', 'CODE', '4', '0'], check=True)
    subprocess.run(['dbfadd', shp, 'Lisboa', '100.250', '1'], check=True)


if __name__ == '__main__':
    main()
