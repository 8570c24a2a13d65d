#!/usr/bin/env python3
# Plays the seventy page for some seconds of real time in headless Chromium, driven through its
# DevTools pipe, and prints the frames a second the show made (and the page showed), the time
# from the start to its first picture, and every error the page's console showed.
# Usage: play_check.py URL SECONDS   (the URL starts the show without a click: ?autoplay)
#        play_check.py URL landing   (the landing picture's hash, the load's progress bar, the icon)
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time


class Browser:
    def __init__(self, profile):
        to_r, self.to_w = os.pipe()
        self.from_r, from_w = os.pipe()
        args = ['chromium', '--headless', '--disable-gpu', '--no-first-run', '--remote-debugging-pipe',
                '--autoplay-policy=no-user-gesture-required', '--user-data-dir=' + profile,
                '--window-size=960,720', 'about:blank']
        if os.geteuid() == 0:
            args.insert(1, '--no-sandbox')

        def pipes_as_3_and_4():
            a = os.dup(to_r) if to_r < 10 else to_r
            b = os.dup(from_w) if from_w < 10 else from_w
            a, b = [os.dup2(fd, fd + 100) for fd in (a, b)]
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.process = subprocess.Popen(args, close_fds=False, preexec_fn=pipes_as_3_and_4,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_r)
        os.close(from_w)
        self.buffer = b''
        self.next_id = 0
        self.events = []

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        os.write(self.to_w, json.dumps(message).encode() + b'\0')
        return self.next_id

    def read(self, timeout):
        """The next message, or None after `timeout` seconds without one."""
        while b'\0' not in self.buffer:
            ready, _, _ = select.select([self.from_r], [], [], timeout)
            if not ready:
                return None
            chunk = os.read(self.from_r, 1 << 16)
            if not chunk:
                raise RuntimeError('chromium closed its DevTools pipe')
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=30):
        wanted = self.send(method, params, session)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            message = self.read(max(0.0, deadline - time.monotonic()))
            if message is None:
                break
            if message.get('id') == wanted:
                if 'error' in message:
                    raise RuntimeError(f'{method}: {message["error"]}')
                return message.get('result', {})
            self.events.append(message)
        raise RuntimeError(f'{method}: no answer from chromium')

    def close(self):
        try:
            self.send('Browser.close')
            self.process.wait(timeout=10)
        except Exception:
            pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def error_text(event):
    method, params = event.get('method'), event.get('params', {})
    if method == 'Runtime.exceptionThrown':
        details = params.get('exceptionDetails', {})
        return 'exception: ' + details.get('exception', {}).get('description', details.get('text', ''))
    if method == 'Runtime.consoleAPICalled' and params.get('type') in ('error', 'assert'):
        return 'console.error: ' + ' '.join(str(a.get('value', a.get('description', ''))) for a in params.get('args', []))
    if method == 'Log.entryAdded' and params.get('entry', {}).get('level') == 'error':
        entry = params['entry']
        return 'log: ' + entry.get('text', '') + ' ' + entry.get('url', '')
    return None


# What the page shows before a show: the SHA-256 of the landing picture's pixels (RGB, as the
# program hashes its frames), how far the data's progress bar went, and the page's icon.
LANDING = """(async () => {
  const source = Module.seventyDraw.source;
  const rgba = source.getContext('2d').getImageData(0, 0, source.width, source.height).data;
  const rgb = new Uint8Array(rgba.length / 4 * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) { rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2]; }
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', rgb));
  const hex = Array.from(digest, b => b.toString(16).padStart(2, '0')).join('');
  const bar = document.getElementById('loading');
  const icon = await fetch(document.querySelector('link[rel=icon]').href);
  const bytes = new Uint8Array(await icon.arrayBuffer());
  return 'landing ' + hex + ' ' + source.width + 'x' + source.height + '\\nloaded ' + bar.value + ' ' + bar.max +
    '\\nicon ' + icon.status + ' ' + (bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47 ? 'png' : 'other');
})()"""


def open_page(browser, url, width, height, mobile=False):
    """Opens `url` in the browser's page at width x height; its session and an evaluator of
    JavaScript expressions (their values come back)."""
    targets = browser.call('Target.getTargets')['targetInfos']
    page = next(t for t in targets if t['type'] == 'page')
    session = browser.call('Target.attachToTarget', {'targetId': page['targetId'], 'flatten': True})['sessionId']
    for domain in ('Runtime.enable', 'Log.enable', 'Page.enable'):
        browser.call(domain, session=session)
    # The page's size (headless Chromium's own window may be a line high).
    browser.call('Emulation.setDeviceMetricsOverride',
                 {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': mobile}, session=session)
    if mobile:
        browser.call('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 1}, session=session)
    browser.call('Page.navigate', {'url': url}, session=session)

    def evaluate(expression):
        result = browser.call('Runtime.evaluate', {'expression': expression, 'returnByValue': True}, session=session)
        return result.get('result', {}).get('value')

    return session, evaluate


def print_errors(browser):
    """The number of errors the page's console showed, then each."""
    errors = [e for e in map(error_text, browser.events) if e]
    print(f'console-errors {len(errors)}')
    for e in errors:
        print('error', e)


def main():
    if len(sys.argv) != 3:
        print('usage: play_check.py URL SECONDS (SECONDS "landing": only what the page shows before a show)',
              file=sys.stderr)
        return 2
    url, landing = sys.argv[1], sys.argv[2] == 'landing'
    seconds = 0.0 if landing else float(sys.argv[2])
    profile = tempfile.mkdtemp(prefix='seventy-chromium-')
    browser = Browser(profile)
    try:
        session, evaluate = open_page(browser, url, 960, 720)

        if landing:
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and not evaluate("!document.getElementById('play').disabled"):
                time.sleep(0.1)
            result = browser.call('Runtime.evaluate', {'expression': LANDING, 'awaitPromise': True,
                                                       'returnByValue': True}, session=session)
            print(result.get('result', {}).get('value') or result)
            return 0
        # Wait for the show's first frame, then count frames over `seconds` of real time.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not evaluate('window.seventyPage && window.seventyPage.firstFrameMs >= 0'):
            time.sleep(0.1)
        start_ms = evaluate('window.seventyPage ? window.seventyPage.firstFrameMs : -1')
        if start_ms is None or start_ms < 0:
            print('the show made no frame within 60 s; the page said:')
            print(evaluate("document.getElementById('status').textContent"))
            for event in browser.events:
                if event.get('method') == 'Runtime.consoleAPICalled':
                    print('console', ' '.join(str(a.get('value', a.get('description', ''))) for a in event['params'].get('args', [])))
                elif error_text(event):
                    print(error_text(event))
            return 1
        f0, s0, t0 = evaluate('[Module._seventyFramesMade(), Module._seventyFramesShown(), performance.now()]')
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            message = browser.read(max(0.0, end - time.monotonic()))
            if message is not None:
                browser.events.append(message)
        f1, s1, t1 = evaluate('[Module._seventyFramesMade(), Module._seventyFramesShown(), performance.now()]')
        audio = evaluate("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'")
        # Escape ends the show: the page shows the show's closing line and plays again on a click.
        for kind in ('keyDown', 'keyUp'):
            browser.call('Input.dispatchKeyEvent', {'type': kind, 'key': 'Escape', 'code': 'Escape',
                                                    'windowsVirtualKeyCode': 27}, session=session)
            time.sleep(0.1)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not evaluate('seventyPage.ended'):
            time.sleep(0.1)
        closing = evaluate("seventyPage.ended ? document.getElementById('status').textContent : ''")
        evaluate("document.getElementById('play').click()")
        again0 = evaluate('Module._seventyFramesMade()')
        time.sleep(2)
        again = evaluate('seventyPage.ended ? -1 : Module._seventyFramesMade()') - again0
        elapsed = (t1 - t0) / 1000.0
        print(f'fps {(f1 - f0) / elapsed:.1f}')
        print(f'frames {f1 - f0}')
        print(f'shown-fps {(s1 - s0) / elapsed:.1f}')
        print(f'seconds {elapsed:.3f}')
        print(f'start-ms {start_ms:.0f}')
        print(f'audio {audio}')
        print(f'again-frames {again}')
        print(f'closing-line {closing}')
        print_errors(browser)
        return 0
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
