"""The sound part of the headless desktop (tools/desktop_session.py): a PulseAudio server, or PipeWire
with WirePlumber and pipewire-pulse, each with the same null sink, virtual microphone and names, and
a microphone clock that keeps the virtual microphone's time running."""
import os
import subprocess

from session_config import DEFAULT_SINK, DEFAULT_SOURCE, SOUND_MODULES, pulse_default_pa
from session_processes import START_TIMEOUT, terminate, wait_until


class SoundServer:
    """Mixed into DesktopSession, whose runtime directory, environment, user and process records it uses."""

    SOUND_PROCESSES = ("pulseaudio", "pipewire", "wireplumber", "pipewire-pulse", "microphone-clock")

    def _start_sound(self):
        pulse_dir = os.path.join(self.runtime_dir, "pulse")
        os.makedirs(pulse_dir, mode=0o700, exist_ok=True)
        self.give_to_user(pulse_dir)  # the server runs as the session's user
        socket = os.path.join(pulse_dir, "native")
        client_conf = self.path("client.conf")
        with open(client_conf, "w") as f:
            f.write("autospawn = no\n")
        self.vars["PULSE_SERVER"] = f"unix:{socket}"
        self.vars["PULSE_CLIENTCONFIG"] = client_conf
        self._rebuild_env()
        if self.sound_server == "pipewire":
            self._start_pipewire()
        else:
            self._start_pulseaudio(socket)
        self.spawn("microphone-clock", ["parec", "--latency-msec=10", "--device=micfeed.monitor",
                                        "--raw", "/dev/null"])

    def _pulse_answers(self):
        return subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def _start_pulseaudio(self, socket):
        default_pa = self.path("default.pa")
        with open(default_pa, "w") as f:
            f.write(pulse_default_pa(socket))
        proc = self.spawn("pulseaudio", self.user_argv([
            "pulseaudio", "--daemonize=no", "--system=false", "--exit-idle-time=-1",
            "--disallow-exit", "--use-pid-file=no", "--realtime=no", "--high-priority=no",
            "-n", "-F", default_pa]))
        wait_until(self._pulse_answers, START_TIMEOUT, "pulseaudio", alive=self._alive(proc))

    def _start_pipewire(self):
        # Each finds the others through XDG_RUNTIME_DIR (pipewire-0, pulse/native), and reads its
        # configuration from the stock files, since XDG_CONFIG_HOME is the session's own; WirePlumber
        # keeps its state (default devices, stream volumes) under the session's XDG_STATE_HOME.
        core = os.path.join(self.runtime_dir, "pipewire-0")
        if os.path.exists(core):
            os.unlink(core)  # left by a server that was killed: the wait below is for the new one
        proc = self.spawn("pipewire", self.user_argv(["pipewire"]))
        wait_until(lambda: os.path.exists(core), START_TIMEOUT, "pipewire", alive=self._alive(proc))
        manager = self.spawn("wireplumber", self.user_argv(["wireplumber"]))
        pulse = self.spawn("pipewire-pulse", self.user_argv(["pipewire-pulse"]))
        running = lambda: all(p.poll() is None for p in (proc, manager, pulse))  # noqa: E731
        wait_until(self._pulse_answers, START_TIMEOUT, "pipewire-pulse", alive=running)
        for module, args in SOUND_MODULES:
            self._run(["pactl", "load-module", module, args])

        # The defaults live in WirePlumber's metadata: until it is up, the pulse server refuses a
        # choice ("Not supported"), so it is made again until the server reports it.
        def defaults_taken():
            for command in (["set-default-sink", DEFAULT_SINK], ["set-default-source", DEFAULT_SOURCE]):
                subprocess.run(["pactl", *command], env=self.env, capture_output=True, timeout=30)
            info = subprocess.run(["pactl", "info"], env=self.env, capture_output=True, text=True).stdout
            return f"Default Sink: {DEFAULT_SINK}\n" in info and f"Default Source: {DEFAULT_SOURCE}\n" in info
        wait_until(defaults_taken, START_TIMEOUT, "the default sink and source", alive=running)

    def restart_sound(self):
        """Brings the sound server up again after a test killed it, or part of it, as a user's
        session would: what is left of the old one is stopped first."""
        for entry in [e for e in self.pids if e["name"] in self.SOUND_PROCESSES]:
            terminate(entry["pid"], entry["start"], self._procs.get(entry["pid"]))
            self.pids.remove(entry)
        self._start_sound()

