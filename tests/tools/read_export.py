#!/usr/bin/env python3
"""Reads an export of report R08 back with readers that are not the module's and
prints it as JSON: Python's csv module for a CSV file; for a workbook, xlsx2csv
for each sheet's values and the sheet's own XML for the cell types (text, number,
date, formula), the frozen header and the autofilter.

    read_export.py csv FILE
    read_export.py xlsx FILE
    read_export.py openpyxl FILE

The third reads a workbook with openpyxl as a spreadsheet user's script would: every cell's value and
type, and every column's width (openpyxl refuses a file whose numbers are not numbers). The emission
moment of the parameters sheet is left out: it is the moment of each run.
"""
import csv
import io
import json
import re
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
RELS = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"


def rows_of(text):
    return list(csv.reader(io.StringIO(text, newline=""), delimiter=";"))


def read_csv(path):
    raw = open(path, "rb").read()
    return {"bom": raw.startswith(b"\xef\xbb\xbf"), "crlf": b"\r\n" in raw,
            "rows": rows_of(raw.decode("utf-8-sig"))}


def column_index(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    index = 0
    for letter in letters:
        index = index * 26 + ord(letter) - ord("A") + 1
    return index - 1


def cell_types(xml):
    """Per row, per column: s text, n number, d number shown as a date, f formula."""
    rows = []
    for row in xml.iter(MAIN + "row"):
        types = []
        for cell in row.iter(MAIN + "c"):
            column = column_index(cell.get("r"))
            types.extend([""] * (column + 1 - len(types)))
            if cell.find(MAIN + "f") is not None:
                types[column] = "f"
            elif cell.get("t") in ("s", "str", "inlineStr"):
                types[column] = "s"
            else:
                types[column] = "d" if cell.get("s") not in (None, "0") else "n"
        rows.append(types)
    return rows


def read_xlsx(path):
    book = zipfile.ZipFile(path)
    workbook = ET.fromstring(book.read("xl/workbook.xml"))
    rels = ET.fromstring(book.read("xl/_rels/workbook.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels}
    sheets = []
    for number, sheet in enumerate(workbook.iter(MAIN + "sheet"), start=1):
        name = sheet.get("name")
        xml = ET.fromstring(book.read("xl/" + targets[sheet.get(RELS + "id")]))
        values = subprocess.run(["xlsx2csv", "-s", str(number), "-d", ";", path],
                                capture_output=True, check=True).stdout.decode("utf-8")
        pane = xml.find(f"{MAIN}sheetViews/{MAIN}sheetView/{MAIN}pane")
        autofilter = xml.find(MAIN + "autoFilter")
        sheets.append({
            "name": name,
            "rows": rows_of(values),
            "types": cell_types(xml),
            "frozenRows": int(float(pane.get("ySplit", "0"))) if pane is not None and pane.get("state") == "frozen" else 0,
            "autoFilter": autofilter.get("ref") if autofilter is not None else "",
            "widths": len(xml.findall(f"{MAIN}cols/{MAIN}col")),
        })
    return {"sheets": sheets}


def read_openpyxl(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheets = []
    for sheet in book.worksheets:
        rows = []
        for row in sheet.iter_rows():
            if row[0].value == "Emissão":
                continue
            rows.append([[type(c.value).__name__, str(c.value)] for c in row])
        widths = {k: d.width for k, d in sorted(sheet.column_dimensions.items())}
        sheets.append({"name": sheet.title, "rows": rows, "widths": widths})
    return {"sheets": sheets}


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    readers = {"csv": read_csv, "xlsx": read_xlsx, "openpyxl": read_openpyxl}
    print(json.dumps(readers[kind](path), ensure_ascii=False))
