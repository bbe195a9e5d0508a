#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A screen reader's session with one application, over AT-SPI (pyatspi).

Reads one JSON command per line on stdin and answers each with one JSON line
on stdout, while it listens to the application's accessibility events the
way a screen reader does. The accessibility bus is found through the session
bus (DBUS_SESSION_BUS_ADDRESS).

Commands (every answer has "ok"; a failed one has "error"):
  {"cmd": "listen"}                            register for the events below; the answer
                                               comes once the registry has them, so
                                               whatever happens after it is heard
  {"cmd": "wait", "app": NAME, "seconds": S}   wait until the application is on the bus
  {"cmd": "tree"}                              the application's tree: role, name,
                                               description, states, value, actions,
                                               extents, children
  {"cmd": "do", "path": [...], "action": A}     run an action of a node
  {"cmd": "set", "path": [...], "value": V}     set a node's value
  {"cmd": "await", "type": T, "name": N, "seconds": S}
                                               the first event of type T (a prefix)
                                               from a node named N (for a name's
                                               change: the name it changed to) since
                                               the last await; none after S seconds
  {"cmd": "heard", "seconds": S}              every event since the last await or
                                               heard, after listening S seconds more
A path is a list of [role, name] pairs from the application down to the node.
The session ends at the end of stdin.
"""
import json
import sys
import time

try:
    import pyatspi
    from gi.repository import GLib
except ImportError as error:  # the caller skips its test then
    print(json.dumps({"ok": False, "error": "no pyatspi: %s" % error}), flush=True)
    sys.exit(3)

# What a screen reader listens to (a value's change is only sent to those who
# ask for it by its own name).
EVENTS = [
    "object:state-changed",
    "object:property-change:accessible-name",
    "object:property-change:accessible-value",
    "object:value-changed",
    "object:children-changed",
    "focus:",
]
app_name = None
events = []


def answer(**fields):
    print(json.dumps(dict(ok="error" not in fields, **fields)), flush=True)


def on_event(event):
    # A name's change carries the new name: the source may have another one
    # by the time the event is read (a short track that ended meanwhile).
    if event.type.startswith("object:property-change:accessible-name") and isinstance(event.any_data, str):
        name = event.any_data
    else:
        try:
            name = event.source.name
        except Exception:  # the source may be gone
            name = None
    events.append({"type": event.type, "detail1": event.detail1, "name": name})


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == app_name:
            return app
    return None


def node(acc):
    out = {"role": acc.getRoleName(), "name": acc.name, "description": acc.description}
    out["states"] = sorted(pyatspi.stateToString(s) for s in acc.getState().getStates())
    try:
        value = acc.queryValue()
        out["value"] = [value.currentValue, value.minimumValue, value.maximumValue]
    except NotImplementedError:
        pass
    try:
        action = acc.queryAction()
        out["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    try:
        box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        out["extents"] = [box.x, box.y, box.width, box.height]
    except NotImplementedError:
        pass
    out["children"] = [node(c) for c in (acc.getChildAtIndex(i) for i in range(acc.childCount)) if c is not None]
    return out


def find(path):
    acc = application()
    for role, name in path:
        if acc is None:
            return None
        acc = next((c for c in (acc.getChildAtIndex(i) for i in range(acc.childCount))
                    if c is not None and c.getRoleName() == role and c.name == name), None)
    return acc


def pump(seconds):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def handle(command):
    global app_name
    cmd = command.get("cmd")
    if cmd == "listen":
        # Each registration returns once the registry took it (and told the
        # applications on the bus, which send these events from then on).
        for kind in EVENTS:
            pyatspi.Registry.registerEventListener(on_event, kind)
        return answer(events=EVENTS)
    if cmd == "wait":
        app_name = command["app"]
        end = time.monotonic() + command.get("seconds", 20)
        while application() is None:
            if time.monotonic() > end:
                return answer(error="%s is not on the accessibility bus" % app_name)
            pump(0.2)
        return answer()
    app = application()
    if app is None:
        return answer(error="the application is gone")
    app.clear_cache()
    if cmd == "tree":
        return answer(tree=node(app))
    if cmd in ("do", "set"):
        acc = find(command["path"])
        if acc is None:
            return answer(error="no node at %s" % command["path"])
        if cmd == "set":
            acc.queryValue().currentValue = float(command["value"])
            return answer()
        action = acc.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if command["action"] not in names:
            return answer(error="no action %s, only %s" % (command["action"], names))
        action.doAction(names.index(command["action"]))
        return answer()
    if cmd == "await":
        end = time.monotonic() + command.get("seconds", 5)
        while True:
            for i, event in enumerate(events):
                if event["type"].startswith(command["type"]) and event["name"] == command["name"]:
                    del events[: i + 1]
                    return answer(event=event)
            if time.monotonic() > end:
                return answer(error="no %s from %s" % (command["type"], command["name"]))
            pump(0.05)
    if cmd == "heard":
        pump(command.get("seconds", 0))
        heard = list(events)
        del events[:]
        return answer(events=heard)
    return answer(error="unknown command %s" % cmd)


def main():
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            handle(json.loads(line))
        except Exception as error:  # one failed command doesn't end the session
            answer(error="%s: %s" % (type(error).__name__, error))
        pump(0)


main()
