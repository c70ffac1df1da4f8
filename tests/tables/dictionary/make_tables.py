#!/usr/bin/python3
"""Writes the tables of this folder, each as it was and as it is after its structure changed.

Run from this folder with Debian's python3-dbf 0.96.005 installed:
    /usr/bin/python3 make_tables.py
The header's date of last update is today's, so the bytes change from run to run; nothing
else should.
"""
import datetime
import os

import dbf

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, fields, record):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    path = os.path.join(HERE, folder, name)
    table = dbf.Table(path, fields, dbf_type='db3', codepage='cp1252')
    table.open(dbf.READ_WRITE)
    table.append(record)
    table.close()


def main():
    born = datetime.date(1970, 5, 17)
    # CUSTOMER: CUSTNO and NAME grow, ZIP turns numeric, FAX goes, EMAIL and ACTIVE come.
    write('before', 'CUSTOMER.DBF',
          'custno N(6,0); name C(30); zip C(8); city C(20); phone C(15); fax C(15); '
          'born D; notes M',
          (1, 'Ada', '1000', 'Lisboa', '555', '556', born, 'first'))
    write('after', 'CUSTOMER.DBF',
          'custno N(8,0); name C(40); email C(60); zip N(5,0); city C(20); phone C(15); '
          'born D; notes M; active L',
          (1, 'Ada', 'ada@example.org', 1000, 'Lisboa', '555', born, 'first', True))
    # ORDERS: the same in both.
    for folder in ('before', 'after'):
        write(folder, 'ORDERS.DBF', 'orderno N(8,0); custno N(6,0); placed D; total N(12,2)',
              (1, 1, born, 12.5))
    # ITEMS: the same fields in another order.
    write('before', 'ITEMS.DBF', 'itemno N(4,0); orderno N(8,0); product C(25); qty N(5,0)',
          (1, 1, 'Tea', 2))
    write('after', 'ITEMS.DBF', 'orderno N(8,0); itemno N(4,0); qty N(5,0); product C(25)',
          (1, 1, 2, 'Tea'))


if __name__ == '__main__':
    main()
