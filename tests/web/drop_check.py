#!/usr/bin/env python3
# Drops files or folders on the seventy page in headless Chromium (DevTools' drag events, as a
# user's drag from the file manager) and prints what the page then says: its status line and title.
# Usage: drop_check.py URL PATH...
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from play_check import Browser  # noqa: E402


def main():
    if len(sys.argv) < 3:
        print('usage: drop_check.py URL PATH...', file=sys.stderr)
        return 2
    url, paths = sys.argv[1], [os.path.abspath(p) for p in sys.argv[2:]]
    browser = Browser(tempfile.mkdtemp(prefix='seventy-chromium-'))
    try:
        targets = browser.call('Target.getTargets')['targetInfos']
        page = next(t for t in targets if t['type'] == 'page')
        session = browser.call('Target.attachToTarget', {'targetId': page['targetId'], 'flatten': True})['sessionId']
        browser.call('Page.enable', session=session)
        browser.call('Emulation.setDeviceMetricsOverride',
                     {'width': 960, 'height': 720, 'deviceScaleFactor': 1, 'mobile': False}, session=session)
        browser.call('Page.navigate', {'url': url}, session=session)

        def evaluate(expression):
            result = browser.call('Runtime.evaluate', {'expression': expression, 'returnByValue': True}, session=session)
            return result.get('result', {}).get('value')

        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not evaluate('!!(window.Module && Module.calledReady)'):
            time.sleep(0.1)
        before = evaluate("document.getElementById('status').textContent")
        data = {'items': [], 'files': paths, 'dragOperationsMask': 1}
        for kind in ('dragEnter', 'dragOver', 'drop'):
            browser.call('Input.dispatchDragEvent', {'type': kind, 'x': 480, 'y': 360, 'data': data}, session=session)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            now = evaluate("document.getElementById('status').textContent")
            if now != before:
                break
            time.sleep(0.1)
        time.sleep(0.5)
        print('status', evaluate("document.getElementById('status').textContent").replace('\n', ' | '))
        print('title', evaluate('document.title'))
        return 0
    finally:
        browser.close()


if __name__ == '__main__':
    sys.exit(main())
