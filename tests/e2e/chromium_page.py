"""Chromium as a user runs it, a normal X11 window on the test's session, showing one page of the
test's own from 127.0.0.1 with every kind of paste target a page has: a textarea, a contenteditable
block, a read-only textarea, a textarea whose page drops every paste, and no field at all ("none").

The page takes the element to focus from its server and reports back, after each change, which
element has the focus, the contents of its fields and the pastes its script saw:

    with ChromiumPage(env, session.path("chromium")) as page:
        page.focus("textarea")
        page.wait_state(lambda s: s["textarea"] == "typed")
"""
import http.server
import json
import os
import shutil
import signal
import subprocess
import threading
import time
import urllib.parse

WAIT = 60.0
TARGETS = ("textarea", "contenteditable", "readonly", "dropping", "none")

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Поля для вставки</title></head>
<body>
<textarea id="textarea"></textarea>
<div id="contenteditable" contenteditable="true" style="min-height: 3em; border: 1px solid"></div>
<textarea id="readonly" readonly>только для чтения</textarea>
<textarea id="dropping"></textarea>
<p>Абзац без поля.</p>
<script>
const pastes = [];
const byId = id => document.getElementById(id);
// The page reads every paste, wherever the focus is: so does any page with a paste handler.
document.addEventListener("paste", e => { pastes.push(e.target.id || "none"); report(); }, true);
byId("dropping").addEventListener("paste", e => e.preventDefault());
document.addEventListener("input", () => report(), true);
function report() {
    fetch("/state", {method: "POST", body: JSON.stringify({
        focused: document.activeElement.id || "none", pastes,
        textarea: byId("textarea").value, contenteditable: byId("contenteditable").innerText,
        readonly: byId("readonly").value, dropping: byId("dropping").value})});
}
async function follow() {
    let seen = 0;
    for (;;) {
        try {
            const command = await (await fetch("/focus?after=" + seen)).json();
            if (command.seq > seen) {
                seen = command.seq;
                if (command.target === "none") document.activeElement.blur();
                else byId(command.target).focus();
            }
            report();
        } catch (e) {
            await new Promise(done => setTimeout(done, 200));
        }
    }
}
follow();
</script>
</body></html>
"""


class PageServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), PageHandler)
        self.changed = threading.Condition()
        self.command = {"seq": 0, "target": None}
        self.state = {}

    def set_focus(self, target):
        with self.changed:
            self.command = {"seq": self.command["seq"] + 1, "target": target}
            self.changed.notify_all()

    def wait_state(self, predicate, timeout):
        with self.changed:
            if not self.changed.wait_for(lambda: self.state and predicate(self.state), timeout):
                raise TimeoutError(f"the page's state never matched; last: {self.state}")
            return dict(self.state)


class PageHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, body, content_type):
        data = body.encode()
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        if url.path != "/focus":
            self.reply(PAGE, "text/html; charset=utf-8")
            return
        after = int(urllib.parse.parse_qs(url.query).get("after", ["0"])[0])
        server = self.server
        with server.changed:  # held until there is a newer command, or a while has passed
            server.changed.wait_for(lambda: server.command["seq"] > after, 10.0)
            command = dict(server.command)
        self.reply(json.dumps(command), "application/json")

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with self.server.changed:
            self.server.state = json.loads(body)
            self.server.changed.notify_all()
        self.reply("{}", "application/json")


class ChromiumPage:
    def __init__(self, env, profile_dir, renderer_accessibility=True):
        """`renderer_accessibility` passes --force-renderer-accessibility; without it Chromium
        decides itself whether to expose its pages over AT-SPI."""
        self.env = env
        self.profile_dir = profile_dir
        self.renderer_accessibility = renderer_accessibility
        self.server = None
        self.proc = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        self.server = PageServer()
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        shutil.rmtree(self.profile_dir, ignore_errors=True)
        os.makedirs(self.profile_dir)
        argv = ["chromium", "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-gpu", "--password-store=basic",
                f"--user-data-dir={self.profile_dir}", "--window-position=0,0", "--window-size=900,700"]
        if os.geteuid() == 0:
            argv.append("--no-sandbox")  # Chromium refuses to run its sandbox as root
        if self.renderer_accessibility:
            argv.append("--force-renderer-accessibility")
        argv.append(f"http://127.0.0.1:{self.server.server_address[1]}/")
        # A session of its own, so that its zygote and renderers end with it.
        self.proc = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        self.server.wait_state(lambda s: True, WAIT)
        return self

    def focus(self, target):
        """Gives `target` (one of TARGETS) the focus inside the page; returns the page's state."""
        self.server.set_focus(target)
        return self.wait_state(lambda s: s["focused"] == target)

    def wait_state(self, predicate, timeout=WAIT):
        return self.server.wait_state(predicate, timeout)

    def state(self):
        with self.server.changed:
            return dict(self.server.state)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        if self.proc:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)  # what of its group outlived it
            except ProcessLookupError:
                pass
        if self.server:
            self.server.shutdown()
            self.server.server_close()
        shutil.rmtree(self.profile_dir, ignore_errors=True)
