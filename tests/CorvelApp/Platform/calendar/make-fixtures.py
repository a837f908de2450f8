#!/usr/bin/python3
"""Writes the calendar fixtures of the event store's tests with the desktop's
own calendar library (Evolution Data Server's ECal over libical-glib), as the
desktop's calendar and to-do apps write their local stores. Run once; the
files it writes are committed beside it. Needs gir1.2-ecal-2.0.

The tests read them on a fixed clock: Friday 2025-03-07, 10:00 in
America/New_York, two days before daylight saving time starts there."""

import os
import sys

import gi

gi.require_version("ECal", "2.0")
gi.require_version("ICalGLib", "3.0")
from gi.repository import ECal, ICalGLib  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ZONE = "America/New_York"
# Zones whose VTIMEZONE goes into the files; others are named bare, to be found
# in the system's zone data.
ZONES_WRITTEN = {ZONE}


def when(text, zone=None):
    """A DATE ("20250307"), a UTC ("...Z"), a zoned or a floating date-time.
    A zone is named by the TZID its VTIMEZONE carries, as the desktop writes it."""
    time = ICalGLib.Time.new_from_string(text)
    tzid = None
    if text.endswith("Z"):
        time.set_timezone(ICalGLib.Timezone.get_utc_timezone())
        tzid = "UTC"
    elif zone:
        builtin = ICalGLib.Timezone.get_builtin_timezone(zone)
        time.set_timezone(builtin)
        tzid = builtin.get_tzid() if zone in ZONES_WRITTEN else zone
    return ECal.ComponentDateTime.new(time, tzid)


def text(value):
    return ECal.ComponentText.new(value, None)


def component(kind, uid, summary=None):
    c = ECal.Component.new()
    c.set_new_vtype(kind)
    c.set_uid(uid)
    if summary is not None:
        c.set_summary(text(summary))
    c.set_dtstamp(ICalGLib.Time.new_from_string("20250301T080000Z"))
    return c


def todo(uid, summary=None, due=None, tzid=None, priority=None):
    c = component(ECal.ComponentVType.TODO, uid, summary)
    if due:
        c.set_due(when(due, tzid))
    if priority is not None:
        c.set_priority(priority)
    return c


def complete(c, at):
    c.set_status(ICalGLib.PropertyStatus.COMPLETED)
    c.set_completed(ICalGLib.Time.new_from_string(at))
    c.set_percent_complete(100)


def event(uid, summary, start, end=None, tzid=None):
    c = component(ECal.ComponentVType.EVENT, uid, summary)
    c.set_dtstart(when(start, tzid))
    if end:
        c.set_dtend(when(end, tzid))
    return c


def calendar(components, zones):
    root = ICalGLib.Component.new_vcalendar()
    root.add_property(ICalGLib.Property.new_version("2.0"))
    root.add_property(ICalGLib.Property.new_prodid("-//Ximian//NONSGML Evolution Calendar//EN"))
    for zone in zones:
        root.add_component(ICalGLib.Timezone.get_builtin_timezone(zone).get_component().clone())
    for c in components:
        root.add_component(c.get_icalcomponent().clone())
    return root.as_ical_string()


def tasks():
    items = [
        todo("overdue-untimed", "Pay the gas bill", "20250306", priority=1),
        todo("today-0900", "Call the bank", "20250307T090000", ZONE, priority=5),
        todo("today-1100", "Send the draft", "20250307T160000Z"),
        todo("today-untimed", "Water the plants", "20250307", priority=9),
        todo("tomorrow", "Buy flowers", "20250308"),
        todo("no-due", "Someday"),
        todo("untitled", None, "20250307"),
        todo("floating", "Stretch", "20250307T120000"),
        todo("berlin", "Call Oma", "20250307T150000", "Europe/Berlin", priority=3),
    ]
    done_today = todo("done-today", "Book the train", "20250307")
    complete(done_today, "20250307T130000Z")
    done_yesterday = todo("done-yesterday", "Return the parcel", "20250306")
    complete(done_yesterday, "20250306T200000Z")
    cancelled = todo("cancelled", "Old plan", "20250307")
    cancelled.set_status(ICalGLib.PropertyStatus.CANCELLED)
    alarmed = todo("with-alarm", "Renew passport", "20250307T170000", ZONE, priority=2)
    alarm = ECal.ComponentAlarm.new()
    alarm.set_action(ECal.ComponentAlarmAction.DISPLAY)
    alarm.set_description(text("Renew passport"))
    alarm.set_trigger(ECal.ComponentAlarmTrigger.new_relative(
        ECal.ComponentAlarmTriggerKind.RELATIVE_START, ICalGLib.Duration.new_from_string("-PT15M")))
    alarmed.add_alarm(alarm)
    items += [done_today, done_yesterday, cancelled, alarmed]
    return calendar(items, [ZONE])


def events():
    standup = event("weekly-standup", "Standup", "20250106T093000", "20250106T100000", ZONE)
    rule = ICalGLib.Recurrence.new_from_string("FREQ=WEEKLY;BYDAY=MO")
    standup.set_rrules([rule])
    standup.set_exdates([when("20250217T093000", ZONE)])
    moved = event("weekly-standup", "Standup (moved)", "20250224T110000", "20250224T113000", ZONE)
    moved.set_recurid(ECal.ComponentRange.new(ECal.ComponentRangeKind.SINGLE, when("20250224T093000", ZONE)))

    conference = event("all-day", "Conference", "20250307", "20250309")
    sync = event("meeting-link", "Design sync", "20250307T140000", "20250307T143000", ZONE)
    sync.set_descriptions([text("Agenda and notes.\nJoin: https://meet.google.com/abc-defg-hij")])
    sync.set_url("http://example.org/agenda")
    lunch = event("daily-floating", "Lunch", "20250301T123000")
    lunch_ical = lunch.get_icalcomponent()
    lunch_ical.add_property(ICalGLib.Property.new_duration(ICalGLib.Duration.new_from_string("PT45M")))
    lunch.set_icalcomponent(lunch_ical)
    lunch.set_rrules([ICalGLib.Recurrence.new_from_string("FREQ=DAILY;COUNT=14")])
    late = event("utc-event", "Late call", "20250307T220000Z", "20250307T230000Z")
    return calendar([standup, moved, conference, sync, lunch, late], [ZONE])


def write(name, content):
    path = os.path.join(HERE, name)
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write(content)
    print(path)


def main():
    tasks_text = tasks()
    write("tasks.ics", tasks_text)
    write("calendar.ics", events())
    # A file cut off in the middle of a to-do, as a crash during a write leaves it.
    write("damaged.ics", tasks_text[: tasks_text.index("Call the bank") + 5])
    return 0


if __name__ == "__main__":
    sys.exit(main())
