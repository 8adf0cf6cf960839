#!/usr/bin/python3
"""Writes dates.txt: calendar times with their seconds since 1970-01-01 UTC,
day of the year, weekday (0 Sunday) and day number (1970-01-01 is day 1),
computed with Python's datetime as an independent reference.

Run: /usr/bin/python3 make_dates.py > dates.txt
"""
import datetime
import random

EPOCH = datetime.datetime(1970, 1, 1)


def line(d):
    secs = int((d - EPOCH).total_seconds())
    days = (d.date() - EPOCH.date()).days + 1
    wday = (d.weekday() + 1) % 7
    return "%d %d %d %d %d %d %d %d %d %d" % (
        d.year, d.month, d.day, d.hour, d.minute, d.second,
        secs, d.timetuple().tm_yday, wday, days)


def main():
    dates = []
    # Around the century years and leap days where calendar rules differ.
    for year in (1901, 1904, 1969, 1970, 1971, 1999, 2000, 2024, 2038, 2039,
                 2099, 2100, 2101, 2104, 2200, 2400, 2401):
        for month, day in ((1, 1), (2, 28), (3, 1), (12, 31)):
            dates.append(datetime.datetime(year, month, day, 0, 0, 0))
        if year % 4 == 0 and (year % 100 != 0 or year % 400 == 0):
            dates.append(datetime.datetime(year, 2, 29, 23, 59, 59))
    rnd = random.Random(20261210)
    for _ in range(300):
        start = datetime.datetime(1901, 1, 1)
        span = int((datetime.datetime(2499, 12, 31) - start).total_seconds())
        dates.append(start + datetime.timedelta(seconds=rnd.randrange(span)))
    print("# year month day hour min sec seconds jday wday daynum")
    for d in dates:
        print(line(d))


if __name__ == "__main__":
    main()
