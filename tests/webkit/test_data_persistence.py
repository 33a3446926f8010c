#!/usr/bin/python3
"""Cookies and local storage live in the web data folder: they survive a restart of the real
program, "Clear all" removes them with the folder, and the next window stores them there again.

The fixture page reports what it found (storage=..., cookie=...) in a request the server logs.

Usage: test_data_persistence.py <tallowmere executable> <work folder>
"""

import os

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.HERE, "fixtures", "persist")


def reports(work):
    return [uri.split("?", 1)[1] for _, _, uri, _ in ws.access_log(work)
            if uri.startswith("/report.png?")]


def stored_on_disk(documents):
    """Whether the page's local storage item and its cookie are both written in the data
    folder, where the next start reads them."""
    wanted = ("visit".encode(), "visit".encode("utf-16-le"))
    found = set()
    for folder, _, files in os.walk(documents):
        for name in files:
            path = os.path.join(folder, name)
            kind = ("storage" if "localstorage" in path.lower() else
                    "cookie" if "cookie" in name.lower() else None)
            if kind is None or kind in found:
                continue
            try:
                with open(path, "rb") as data:
                    content = data.read()
            except OSError:
                continue
            if any(marker in content for marker in wanted):
                found.add(kind)
    return found == {"storage", "cookie"}


def open_and_read_report(app, work):
    before = len(reports(work))
    app.press("Open WebView")
    found = ws.gui_harness.wait_for(lambda: len(reports(work)) > before, timeout=20)
    check(found, "the page reported nothing")
    # The engine writes local storage out a while after the page sets it: the program may end
    # once it has.
    check(ws.gui_harness.wait_for(lambda: stored_on_disk(ws.gui_harness.documents_folder(work)),
                                  timeout=30),
          "local storage or the cookie never reached the data folder")
    return reports(work)[-1] if found else None


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    documents = os.path.join(work, "home", "Documents")

    first = ws.App(exe, work, "first")
    check(open_and_read_report(first, work) == "storage=none&cookie=none", "fresh start")
    first.quit(connection)
    folders = os.listdir(documents)
    check(len(folders) == 1, f"documents folder holds {folders}")
    data_folder = os.path.join(documents, folders[0]) if folders else None

    second = ws.App(exe, work, "second")
    check(open_and_read_report(second, work) == "storage=set&cookie=set",
          "cookie and local storage after a restart: " + repr(reports(work)[-1:]))
    second.press("Clear all")
    check(second.wait_for_lines(lambda lines: "Clear complete" in lines), "no 'Clear complete'")
    check(data_folder and not os.path.exists(data_folder), "the data folder survived the clear")
    check(open_and_read_report(second, work) == "storage=none&cookie=none",
          "cookie or local storage after the clear: " + repr(reports(work)[-1:]))
    second.quit(connection)
    check(data_folder and os.path.isdir(data_folder), "the next window did not fill the folder")

    third = ws.App(exe, work, "third")
    check(open_and_read_report(third, work) == "storage=set&cookie=set",
          "data stored after the clear did not survive a restart: " + repr(reports(work)[-1:]))
    third.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
