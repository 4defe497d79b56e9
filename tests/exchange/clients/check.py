"""Prints every call of a cases file through print_once of
docs/clients/python.md, saved beside this file as till.py, and writes their
results.

usage: check.py ENDPOINT CASES RESULTS
CASES holds one call a line, "KEY<tab>PRINTER<tab>TICKET" in UTF-8; RESULTS
gets each call's result a line.
"""
import sys

import till


def main(endpoint, cases, results):
    with open(cases, encoding="utf-8") as calls:
        lines = calls.read().splitlines()
    with open(results, "w", encoding="utf-8") as out:
        for line in lines:
            key, printer, ticket = line.split("\t", 2)
            out.write(till.print_once(endpoint, ticket, int(printer), key) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:4])
