"""The module is single-threaded: calls from several Python threads are
serialised, never interleaved; the GIL is free while the engine works;
Ctrl-C and the progress callable stop auto-splay; results own their memory."""

import gc
import os
import signal
import threading
import time

import numpy as np
import pytest

import ksr


def seats(n, offset=0.0):
    i = np.arange(n)
    return np.column_stack([(i % 37) * 0.7 - 12 + offset, -3 - (i // 37) * 0.9, np.full(n, 1.2)])


def test_calls_from_many_threads_are_serialised(examples):
    # Different arrays, seats and air in each thread: any interleaving of the
    # module's calls (another thread's current instance, air or seat) shows.
    jobs = [
        (lambda: ksr.Array(ksr.Design.load(examples / "ksr12_flown.json"), position=(0, 0, 9)), seats(700), None),
        (lambda: ksr.Array(ksr.Design.load(examples / "ksr16_long_throw.json")), seats(600, 3), ksr.Air(humidity=30)),
        (lambda: ksr.Scene.load(examples / "hall_left_right.json"), seats(500, -2), ksr.Air(absorption=False)),
        (lambda: ksr.Array(ksr.Design.load(examples / "ksr8_kb340_top.json")), seats(800, 1), ksr.Air(temperature=5)),
    ]
    alone = [ksr.predict(make(), where, air=air) for make, where, air in jobs]
    failures = []

    def work(j):
        make, where, air = jobs[j]
        arrays = make()
        for _ in range(6):
            got = ksr.predict(arrays, where, air=air)
            for kind in ("power", "complex", "tone"):
                if not np.array_equal(got.sums[kind], alone[j].sums[kind]):
                    failures.append((j, kind))

    threads = [threading.Thread(target=work, args=(j,)) for j in range(len(jobs)) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def test_the_gil_is_free_during_a_prediction(examples):
    array = ksr.Array(ksr.Design.load(examples / "ksr16_long_throw.json"))
    done = threading.Event()
    ticks = 0

    def count():
        nonlocal ticks
        while not done.is_set():
            ticks += 1

    counter = threading.Thread(target=count)
    counter.start()
    start = time.perf_counter()
    ksr.predict(array, seats(40000))
    spent = time.perf_counter() - start
    done.set()
    counter.join()
    # With the GIL held through the call, the counter would run only in the
    # interpreter's switch intervals before and after it.
    assert ticks > 20000 * spent


def test_results_stay_valid_after_their_objects_are_gone(examples):
    def make():
        design = ksr.Design.load(examples / "ksr12_flown.json")
        result = ksr.predict(ksr.Array(design), seats(300), components=True)
        plan = ksr.plane_map(ksr.Scene.load(examples / "hall_left_right.json"), resolution=2)
        return result.sums["complex"], result.level, result.a_weighted["tone"], plan.level

    complex_sum, level, tone, plan = make()
    gc.collect()
    for a in (complex_sum, level, tone, plan):
        assert a.flags.owndata and a.base is None and a.flags.writeable
    # New work in the memory the objects had leaves the arrays as they were.
    again = make()
    for old, new in zip((complex_sum, level, tone, plan), again):
        assert np.array_equal(old, new, equal_nan=True)
    complex_sum += 1
    assert np.array_equal(complex_sum - 1, again[0])


def long_request(examples):
    zones = [ksr.Zone(3, 20, 0, 0), ksr.Zone(10, 40, 5, 12), ksr.Zone(20, 50, 0, 3), ksr.Zone(5, 60, 0, 8),
             ksr.Zone(6, 45, 2, 2), ksr.Zone(8, 35, 1, 9), ksr.Zone(4, 25, 0, 1), ksr.Zone(30, 55, 10, 14)]
    return dict(design=ksr.Design.load(examples / "ksr16_long_throw.json"), trim=16, zones=zones, shade=True)


def test_ctrl_c_cancels_auto_splay(examples):
    # The run takes about 5 s uncancelled; the interrupt comes after 0.3 s.
    request = long_request(examples)
    # Run in the background, the test inherits SIGINT ignored; Ctrl-C is what is tested.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    sent = []
    timer = threading.Timer(0.3, lambda: (sent.append(time.perf_counter()), os.kill(os.getpid(), signal.SIGINT)))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        ksr.auto_splay(**request)
    raised = time.perf_counter()
    timer.join()
    signal.signal(signal.SIGINT, previous)
    # bench/python_package_bench.py measures the delay; here only that the
    # search stopped soon instead of running on.
    assert raised - sent[0] < 1.0


def test_an_exception_of_the_progress_callable_stops_auto_splay(examples):
    calls = []

    def progress(fraction):
        calls.append(fraction)
        if len(calls) == 3:
            raise RuntimeError("enough")

    with pytest.raises(RuntimeError, match="enough"):
        ksr.auto_splay(**long_request(examples), progress=progress)
    assert len(calls) == 3
