/*
 * Holds the page's script and style sheet as raw string literals, in which backslashes such as
 * those of the script's regular expressions stand as written. The script catches `submit` on the
 * whole document, so forms swapped in later need no binding, then posts by `fetch` and reacts
 * according to the form's class. Where `#desktop` exists it also opens `/events`: a `picture`
 * event updates one widget through `showPicture`, while `placements` and every (re)connection
 * fetch `/widgets` and replace that element whole. Both texts rely on the ids, classes and data
 * attributes of the page's markup, which must change along with them.
 */
#include "platform/widgetd/http/PageHtml.h"

namespace widgetd::http {

// Keeps the page current without reloading it, posts its forms without leaving it, and
// narrows the gallery as one types; the page works without it, only less live.
const std::string_view pageScript = R"JS('use strict';
const opened = document.getElementById('opened');
const galleryStatus = document.getElementById('gallery-status');

function showOpened(url) {
  if (!opened) return;
  opened.textContent = 'Aberto: ';
  const code = document.createElement('code');
  code.textContent = url;
  opened.append(code);
}

function tell(text) {
  const status = galleryStatus || opened;
  if (status) status.textContent = text;
}

async function post(form, submitter) {
  const body = new URLSearchParams(new FormData(form, submitter));
  const response = await fetch(form.action, {
    method: 'POST', body, headers: {Accept: 'application/json'}, credentials: 'same-origin'});
  const answer = await response.json().catch(() => ({}));
  if (!response.ok) throw new Error(answer.error || response.statusText);
  return answer;
}

async function refreshDesktop() {
  const desktop = document.getElementById('desktop');
  if (!desktop) return;
  const response = await fetch('/widgets', {credentials: 'same-origin'});
  if (!response.ok) return;
  const fresh = new DOMParser().parseFromString(await response.text(), 'text/html');
  const replacement = fresh.getElementById('desktop');
  if (!replacement) return;
  // Keyboard users keep their place: the focus goes back to the control of the same name.
  const focused = document.activeElement && desktop.contains(document.activeElement) ?
    document.activeElement.getAttribute('aria-label') : null;
  desktop.replaceWith(document.adoptNode(replacement));
  if (focused) {
    const again = [...replacement.querySelectorAll('button')].find(
      (button) => button.getAttribute('aria-label') === focused);
    (again || replacement.querySelector('button'))?.focus();
  }
}

function linkButton(value, title, frame) {
  const button = document.createElement('button');
  button.className = 'link';
  button.name = 'link';
  button.value = value;
  button.title = title;
  button.setAttribute('aria-label', title);
  const [x, y, width, height] = frame;
  Object.assign(button.style, {left: x + 'px', top: y + 'px', width: width + 'px', height: height + 'px'});
  return button;
}

async function showPicture(id, version) {
  const section = document.querySelector(`section.widget[data-id="${CSS.escape(id)}"]`);
  if (!section) return refreshDesktop();
  const response = await fetch('/links/' + encodeURIComponent(id), {credentials: 'same-origin'});
  if (!response.ok) return;
  const map = await response.json();
  const img = section.querySelector('img');
  const form = section.querySelector('form.links');
  if (!img || !form) return refreshDesktop();
  const [width, height] = map.size;
  img.width = width;
  img.height = height;
  img.parentElement.style.width = width + 'px';
  img.parentElement.style.height = height + 'px';
  img.src = `/picture/${encodeURIComponent(id)}?v=${version}`;
  form.querySelectorAll('button.link').forEach((button) => button.remove());
  if (map.widgetURL) form.append(linkButton('widget', 'Abrir ' + section.dataset.label, [0, 0, width, height]));
  map.links.forEach((link, index) => form.append(linkButton(String(index), link.title || link.url, link.frame)));
}

// The same folding as the server's: lower case, accents dropped.
const folded = (text) => text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();

function narrowGallery(query) {
  const words = folded(query).split(/\s+/).filter(Boolean);
  let shown = 0;
  document.querySelectorAll('#gallery > li.card').forEach((card) => {
    const matches = words.every((word) => card.dataset.search.includes(word));
    card.hidden = !matches;
    if (matches) shown += 1;
  });
  const count = document.getElementById('gallery-count');
  if (count) {
    count.textContent = shown === 0 ? 'Nenhum widget encontrado.' :
      shown === 1 ? '1 widget' : `${shown} widgets`;
  }
}

const search = document.getElementById('gallery-search');
if (search) {
  // Typing narrows the cards already here; a query the server filtered by is widened again.
  if (search.value) {
    fetch('/gallery', {credentials: 'same-origin'}).then((r) => r.text()).then((text) => {
      const fresh = new DOMParser().parseFromString(text, 'text/html').getElementById('gallery');
      const grid = document.getElementById('gallery');
      if (fresh && grid) {
        grid.replaceWith(document.adoptNode(fresh));
        narrowGallery(search.value);
      }
    });
  }
  search.addEventListener('input', () => narrowGallery(search.value));
}

document.addEventListener('submit', async (event) => {
  const form = event.target;
  event.preventDefault();
  if (form.classList.contains('search')) {
    narrowGallery(search ? search.value : '');
    return;
  }
  const submitter = event.submitter;
  try {
    const answer = await post(form, submitter);
    if (form.classList.contains('links')) showOpened(answer.url);
    if (form.classList.contains('appearance')) {
      form.querySelectorAll('button').forEach((button) =>
        button.setAttribute('aria-pressed', String(button === submitter)));
      document.documentElement.dataset.appearance = answer.choice;
      if (document.getElementById('gallery')) reloadPreviews();
    }
    if (form.classList.contains('place')) {
      const card = form.closest('li.card');
      const name = card.querySelector('h2').textContent;
      const size = form.querySelector('input[name="family"]:checked + span').textContent.toLowerCase();
      tell(`${name} (${size}) foi adicionado à mesa.`);
    }
    if (form.classList.contains('remove')) await refreshDesktop();
  } catch (error) {
    tell('Falhou: ' + error.message);
  }
});

// The previews are drawn in the widgets' appearance: ask again once it changed.
function reloadPreviews() {
  const stamp = Date.now();
  document.querySelectorAll('img.preview').forEach((img) => {
    const again = (url) => url.split('?')[0] + '?v=' + stamp;
    img.srcset = img.srcset.split(', ').map((candidate) => {
      const [url, density] = candidate.split(' ');
      return again(url) + ' ' + density;
    }).join(', ');
    img.src = again(img.getAttribute('src'));
  });
}

if (document.getElementById('desktop')) {
  const events = new EventSource('/events');
  // What changed before the stream was (re)connected came with no event: catch up.
  events.addEventListener('open', () => refreshDesktop());
  events.addEventListener('picture', (event) => {
    const {id, version} = JSON.parse(event.data);
    showPicture(id, version);
  });
  events.addEventListener('placements', () => refreshDesktop());
}
)JS";

// The dark palette appears twice because one rule cannot span the media query: once for a chosen
// "dark", once for "system" when the browser prefers dark; keep both alike. The script sets
// `data-appearance` on the root, so a new choice recolours the page without a reload. Previews
// start hidden and `:has()` reveals the one whose size is checked, so a family besides small,
// medium and large needs a selector of its own. Findings likewise show while `#authors` is
// checked. The size inputs are transparent rather than `display: none`, which keeps them reachable
// by keyboard; the `span` after each draws its focus outline.
const std::string_view pageStyle = R"CSS(:root {
  --page: #f3f4f9; --surface: #ffffff; --raised: #ffffff; --text: #111c4a; --muted: #4f5b86;
  --line: #d5d9e8; --accent: #2747c8; --on-accent: #ffffff; --hover: #e8ecf8;
  --shadow: 0 1px 2px rgb(17 28 74 / 8%), 0 6px 20px rgb(17 28 74 / 8%);
  color-scheme: light;
  font: 15px/1.45 Inter, system-ui, sans-serif;
}
:root[data-appearance="dark"] {
  --page: #0b0f22; --surface: #151a35; --raised: #1c2244; --text: #eef1fb; --muted: #a7b1d8;
  --line: #2c3461; --accent: #8da4ff; --on-accent: #0b0f22; --hover: #232a52;
  --shadow: 0 1px 2px rgb(0 0 0 / 40%), 0 6px 20px rgb(0 0 0 / 35%);
  color-scheme: dark;
}
@media (prefers-color-scheme: dark) {
  :root[data-appearance="system"] {
    --page: #0b0f22; --surface: #151a35; --raised: #1c2244; --text: #eef1fb; --muted: #a7b1d8;
    --line: #2c3461; --accent: #8da4ff; --on-accent: #0b0f22; --hover: #232a52;
    --shadow: 0 1px 2px rgb(0 0 0 / 40%), 0 6px 20px rgb(0 0 0 / 35%);
    color-scheme: dark;
  }
}
body { margin: 0; padding: 0 28px 40px; background: var(--page); color: var(--text); }
a { color: var(--accent); }
:focus-visible { outline: 3px solid var(--accent); outline-offset: 2px; }
header.top { display: flex; flex-wrap: wrap; align-items: center; gap: 12px 28px; padding: 18px 0; }
h1 { font-size: 1.35rem; margin: 0; letter-spacing: -0.01em; }
nav { display: flex; gap: 4px; background: var(--surface); border: 1px solid var(--line);
      border-radius: 10px; padding: 3px; }
nav a { color: var(--text); text-decoration: none; padding: 5px 14px; border-radius: 7px; font-weight: 500; }
nav a:hover { background: var(--hover); }
nav a[aria-current] { background: var(--accent); color: var(--on-accent); }
button { font: inherit; color: var(--text); background: var(--raised); border: 1px solid var(--line);
         border-radius: 8px; padding: 5px 14px; cursor: pointer; }
button:hover { background: var(--hover); }
fieldset { border: 0; margin: 0; padding: 0; display: flex; align-items: center; gap: 0; }
legend { float: left; margin-right: 10px; color: var(--muted); font-size: 0.9rem; }
.appearance { margin-left: auto; }
.appearance button { border-radius: 0; margin-left: -1px; }
.appearance button:first-of-type { border-radius: 8px 0 0 8px; }
.appearance button:last-of-type { border-radius: 0 8px 8px 0; }
.appearance button[aria-pressed="true"] { background: var(--accent); color: var(--on-accent);
                                          border-color: var(--accent); }
#opened { min-height: 1.4em; margin: 0 0 12px; color: var(--muted); }
#desktop { display: flex; flex-wrap: wrap; gap: 28px; align-items: flex-start; }
.widget { display: flex; flex-direction: column; gap: 8px; }
.frame { position: relative; border-radius: 22px; overflow: hidden; box-shadow: var(--shadow); }
.frame img { display: block; }
.frame.pending { display: grid; place-items: center; color: var(--muted); background: var(--surface); }
.frame form { margin: 0; }
button.link { position: absolute; padding: 0; margin: 0; border: 0; border-radius: 0;
              background: transparent; cursor: pointer; }
button.link:focus-visible { outline: 3px solid var(--accent); outline-offset: -3px; }
button.link:hover { background: rgb(255 255 255 / 12%); }
.caption { display: flex; align-items: center; justify-content: space-between; gap: 8px; }
.caption .label { color: var(--muted); font-size: 0.9rem; }
.remove { margin: 0; }
.remove button { padding: 3px 12px; font-size: 0.9rem; }
.empty { color: var(--muted); }
.tools { display: flex; flex-wrap: wrap; align-items: center; gap: 12px 24px; }
.search { display: flex; align-items: center; gap: 8px; }
.search label { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); }
.search input { font: inherit; color: var(--text); background: var(--surface); width: 22rem;
                max-width: 60vw; border: 1px solid var(--line); border-radius: 8px; padding: 6px 12px; }
.authors { display: flex; align-items: center; gap: 6px; color: var(--muted); }
#gallery-count { color: var(--muted); margin: 14px 0 4px; }
#gallery-status { min-height: 1.4em; margin: 0 0 10px; font-weight: 500; }
.grid { list-style: none; margin: 0; padding: 0; display: grid; gap: 20px;
        grid-template-columns: repeat(auto-fill, minmax(404px, 1fr)); }
.card[hidden] { display: none; }
.card article { background: var(--surface); border: 1px solid var(--line); border-radius: 16px;
                padding: 20px; box-shadow: var(--shadow); height: 100%; box-sizing: border-box;
                display: flex; flex-direction: column; gap: 8px; }
.card h2 { margin: 6px 0 0; font-size: 1.1rem; }
.card .description { margin: 0; color: var(--muted); }
.previews { display: flex; align-items: flex-start; }
img.preview { display: none; border-radius: 22px; box-shadow: var(--shadow); }
.card:has(input[value="small"]:checked) img.preview[data-family="small"],
.card:has(input[value="medium"]:checked) img.preview[data-family="medium"],
.card:has(input[value="large"]:checked) img.preview[data-family="large"] { display: block; }
.place { display: flex; flex-wrap: wrap; align-items: center; justify-content: space-between;
         gap: 10px; margin-top: auto; padding-top: 6px; }
.sizes legend { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); }
.segment { position: relative; }
.segment input { position: absolute; opacity: 0; width: 1px; height: 1px; margin: 0; }
.segment span { display: block; padding: 5px 14px; border: 1px solid var(--line); margin-left: -1px;
                background: var(--raised); cursor: pointer; }
.segment:first-of-type span { border-radius: 8px 0 0 8px; margin-left: 0; }
.segment:last-of-type span { border-radius: 0 8px 8px 0; }
.segment:only-of-type span { border-radius: 8px; }
.segment input:checked + span { background: var(--accent); color: var(--on-accent); border-color: var(--accent); }
.segment input:focus-visible + span { outline: 3px solid var(--accent); outline-offset: 2px; }
button.add { background: var(--accent); color: var(--on-accent); border-color: var(--accent); font-weight: 600; }
button.add:hover { filter: brightness(1.08); background: var(--accent); }
.findings { display: none; border-left: 4px solid #b36b00; padding: 2px 12px; margin-top: 4px; }
body:has(#authors:checked) .findings { display: block; }
.findings h3 { font-size: 0.95rem; margin: 4px 0; }
.findings ul { margin: 0; padding-left: 18px; color: var(--muted); font-size: 0.9rem; }
)CSS";

}  // namespace widgetd::http
