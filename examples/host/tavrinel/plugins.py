"""The demo's plugins. Each one knows its place in the index, what it shows now, how time
changes it, and which actions it carries out."""

from .artwork import gradient_png

WEEKDAYS = ["segunda-feira", "terça-feira", "quarta-feira", "quinta-feira", "sexta-feira",
            "sábado", "domingo"]
MONTHS = ["janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto",
          "setembro", "outubro", "novembro", "dezembro"]


class Plugin:
    id = ""
    slot = 0
    name = ""
    icon = None
    description = None
    accent = None
    sizes = None

    def info(self):
        """This plugin's entry in widgets/index.json."""
        entry = {"id": self.id, "slot": self.slot, "name": self.name, "plugin": f"demo-{self.id}"}
        for key in ("icon", "description", "accent", "sizes"):
            if getattr(self, key) is not None:
                entry[key] = getattr(self, key)
        return entry

    def content(self, now):
        """What widgets/<id>.json holds while the host runs."""
        raise NotImplementedError

    def tick(self, seconds):
        """Lets `seconds` of time pass."""

    def perform(self, action):
        """Carries out one action; False when the plugin has no such action."""
        return False

    def images(self):
        """Image files for widgets/, by name."""
        return {}


class Clock(Plugin):
    id, slot, name, icon = "relogio", 1, "Relógio", "🕒"
    description = "A hora e a data de hoje."
    accent = "#2747c8"
    sizes = ["small", "medium"]

    def content(self, now):
        return {
            "plugin": self.id,
            "running": True,
            "title": now.strftime("%H:%M"),
            "subtitle": f"{WEEKDAYS[now.weekday()]}, {now.day} de {MONTHS[now.month - 1]}",
            "lines": [{"text": "Semana", "detail": str(now.isocalendar()[1])},
                      {"text": "Dia do ano", "detail": str(now.timetuple().tm_yday)}],
        }


class Download(Plugin):
    id, slot, name, icon = "downloads", 2, "Downloads", "⬇️"
    description = "Acompanhe o progresso dos seus downloads."
    accent = "#1b8a4c"
    sizes = ["small", "medium", "large"]
    FILE, SIZE_MB, SPEED_MB = "debian-12.8.0-amd64-netinst.iso", 628, 12.5

    def __init__(self):
        self.done_mb = 0.0
        self.paused = False
        self.cancelled = False

    def tick(self, seconds):
        if not self.paused and not self.cancelled:
            self.done_mb = min(self.SIZE_MB, self.done_mb + self.SPEED_MB * seconds)

    def perform(self, action):
        if action == "pausar":
            self.paused = True
        elif action == "continuar":
            self.paused = False
        elif action == "cancelar":
            self.cancelled = True
        elif action == "reiniciar":
            self.__init__()
        else:
            return False
        return True

    def content(self, now):
        content = {"plugin": self.id, "running": True, "title": self.FILE}
        if self.cancelled:
            content.update(title="Download cancelado", subtitle=self.FILE,
                           actions=[{"id": "reiniciar", "title": "Baixar de novo",
                                     "symbol": "arrow.clockwise"}])
            return content
        fraction = self.done_mb / self.SIZE_MB
        content.update(progress=round(fraction, 4), badge=f"{int(fraction * 100)}%")
        if self.done_mb >= self.SIZE_MB:
            content.update(subtitle=f"Concluído · {self.SIZE_MB} MB", actions=[
                {"id": "reiniciar", "title": "Baixar de novo", "symbol": "arrow.clockwise"}])
            return content
        if self.paused:
            status, speed = "pausado", "—"
            toggle = {"id": "continuar", "title": "Continuar", "symbol": "play.fill"}
        else:
            left = (self.SIZE_MB - self.done_mb) / self.SPEED_MB
            status, speed = f"{int(left)} s restantes", f"{self.SPEED_MB:.1f} MB/s".replace(".", ",")
            toggle = {"id": "pausar", "title": "Pausar", "symbol": "pause.fill"}
        content.update(
            subtitle=f"{int(self.done_mb)} MB de {self.SIZE_MB} MB · {status}",
            lines=[{"text": "Velocidade", "detail": speed},
                   {"text": "Na fila", "detail": "nenhum arquivo"}],
            actions=[toggle, {"id": "cancelar", "title": "Cancelar", "symbol": "xmark"}])
        return content


class Player(Plugin):
    id, slot, name, icon = "musica", 3, "Música", "🎵"
    description = "Controle o que está tocando sem sair da área de trabalho."
    accent = "#d6336c"
    TRACKS = [  # title, artist, length in seconds, cover colours
        ("Manhã na Praia", "Trio Tavares", 184, (255, 183, 77), (194, 24, 91)),
        ("Chuva de Verão", "Trio Tavares", 211, (129, 212, 250), (39, 71, 200)),
        ("Estrada Velha", "Marina Lobo", 167, (165, 214, 167), (31, 157, 85)),
    ]

    def __init__(self):
        self.track = 0
        self.position = 0.0
        self.playing = True

    def tick(self, seconds):
        if self.playing:
            self.position += seconds
            if self.position >= self.TRACKS[self.track][2]:
                self.perform("proxima")

    def perform(self, action):
        if action == "tocar-pausar":
            self.playing = not self.playing
        elif action in ("proxima", "anterior"):
            step = 1 if action == "proxima" else -1
            self.track = (self.track + step) % len(self.TRACKS)
            self.position = 0.0
        else:
            return False
        return True

    def images(self):
        return {f"capa-{index + 1}.png": gradient_png(96, top, bottom)
                for index, (*_, top, bottom) in enumerate(self.TRACKS)}

    def content(self, now):
        title, artist, length, *_ = self.TRACKS[self.track]
        return {
            "plugin": self.id,
            "running": True,
            "style": "media",
            "title": title,
            "subtitle": artist,
            "image": f"capa-{self.track + 1}.png",
            "badge": "TOCANDO" if self.playing else "PAUSADO",
            "progress": round(self.position / length, 4),
            "actions": [
                {"id": "anterior", "title": "Anterior", "symbol": "backward.fill"},
                {"id": "tocar-pausar", "title": "Pausar" if self.playing else "Tocar",
                 "symbol": "pause.fill" if self.playing else "play.fill"},
                {"id": "proxima", "title": "Próxima", "symbol": "forward.fill"},
            ],
        }


class Notes(Plugin):
    id, slot, name, icon = "notas", 4, "Notas", "📝"
    description = "Suas notas fixadas, sempre à vista."
    accent = "#a855d0"
    sizes = ["medium", "large"]

    def __init__(self):
        self.notes = ["Comprar pão de queijo", "Ligar para a Ana às 16h", "Revisar o relatório"]

    def perform(self, action):
        if action == "nova":
            self.notes.append(f"Nota {len(self.notes) + 1}")
        elif action == "limpar":
            self.notes.clear()
        else:
            return False
        return True

    def content(self, now):
        content = {"plugin": self.id, "running": True, "empty": "Nenhuma nota fixada.",
                   "actions": [{"id": "nova", "title": "Nova nota", "symbol": "plus"}]}
        if self.notes:
            count = len(self.notes)
            content.update(
                title=f"{count} nota fixada" if count == 1 else f"{count} notas fixadas",
                lines=[{"text": note} for note in self.notes],
                actions=content["actions"] + [{"id": "limpar", "title": "Limpar",
                                               "symbol": "trash"}])
        return content


def demo_plugins():
    return [Clock(), Download(), Player(), Notes()]
