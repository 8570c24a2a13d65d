#!/usr/bin/env python3
# Taps the seventy page's on-screen buttons with touch events in headless Chromium (DevTools
# pipe) while the show plays, and prints what each tap changed: the viewer's state, the frames
# made, whether the show ended.
# Usage: buttons_check.py URL   (the URL starts the show without a click: ?autoplay)
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from play_check import Browser, open_page, print_errors  # noqa: E402
import shutil  # noqa: E402
import tempfile  # noqa: E402


def main():
    if len(sys.argv) != 2:
        print('usage: buttons_check.py URL', file=sys.stderr)
        return 2
    profile = tempfile.mkdtemp(prefix='seventy-chromium-')
    browser = Browser(profile)
    try:
        session, evaluate = open_page(browser, sys.argv[1], 800, 600, mobile=True)

        def tap(selector):
            box = evaluate(f"(function () {{ var r = document.querySelector('{selector}').getBoundingClientRect();"
                           " return [r.left + r.width / 2, r.top + r.height / 2, r.width, r.height]; })()")
            point = {'x': box[0], 'y': box[1]}
            browser.call('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [point]}, session=session)
            browser.call('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []}, session=session)
            time.sleep(0.6)
            return box

        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not evaluate('window.seventyPage && window.seventyPage.firstFrameMs >= 0'):
            time.sleep(0.1)
        if not evaluate('window.seventyPage && window.seventyPage.firstFrameMs >= 0'):
            print('no-frame')
            return 1
        state = lambda: evaluate('Module._seventyViewerState()')  # noqa: E731
        frames = lambda: evaluate('Module._seventyFramesMade()')  # noqa: E731
        box = tap('#pause')
        print(f'button-size {box[2]:.0f}x{box[3]:.0f}')
        f0 = frames()
        time.sleep(0.5)
        print(f'paused {state() & 1} frames-while-paused {frames() - f0}')
        label = evaluate("document.getElementById('pause').textContent")
        print(f'pause-label {label}')
        tap('#pause')
        f0 = frames()
        time.sleep(0.5)
        print(f'resumed {1 - (state() & 1)} frames-after {frames() - f0}')
        tap('#mute')
        print(f'muted {(state() >> 1) & 1}')
        tap('#viewsButton')
        tap('#views [data-key="51"]')
        print(f'views-after-wireframe {state() >> 8}')
        tap('#views [data-key="49"]')
        print(f'views-after-palette {state() >> 8}')
        tap('#views [data-key="48"]')
        print(f'views-after-off {state() >> 8}')
        tap('#stop')
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not evaluate('seventyPage.ended'):
            time.sleep(0.1)
        print(f'ended {1 if evaluate("seventyPage.ended") else 0}')
        print_errors(browser)
        return 0
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
