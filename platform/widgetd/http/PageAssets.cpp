#include "platform/widgetd/http/PageHtml.h"

namespace widgetd::http {

// Keeps the page current without reloading it, and posts its forms without leaving it; the
// page works without it, only less live.
const std::string_view pageScript = R"JS('use strict';
const opened = document.getElementById('opened');

function showOpened(url) {
  if (!opened) return;
  opened.textContent = 'Aberto: ';
  const code = document.createElement('code');
  code.textContent = url;
  opened.append(code);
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
  if (replacement) desktop.replaceWith(document.adoptNode(replacement));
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
  if (map.widgetURL) form.append(linkButton('widget', 'Abrir ' + section.dataset.kind, [0, 0, width, height]));
  map.links.forEach((link, index) => form.append(linkButton(String(index), link.title || link.url, link.frame)));
}

document.addEventListener('submit', async (event) => {
  const form = event.target;
  event.preventDefault();
  const submitter = event.submitter;
  try {
    const answer = await post(form, submitter);
    if (form.classList.contains('links')) showOpened(answer.url);
    if (form.classList.contains('appearance')) {
      form.querySelectorAll('button').forEach((button) =>
        button.setAttribute('aria-pressed', String(button === submitter)));
      document.documentElement.dataset.appearance = answer.choice;
    }
    if (form.classList.contains('place')) location.assign('/');
    if (form.classList.contains('remove')) await refreshDesktop();
  } catch (error) {
    if (opened) opened.textContent = 'Falhou: ' + error.message;
  }
});

const events = new EventSource('/events');
// What changed before the stream was (re)connected came with no event: catch up.
events.addEventListener('open', () => refreshDesktop());
events.addEventListener('picture', (event) => {
  const {id, version} = JSON.parse(event.data);
  showPicture(id, version);
});
events.addEventListener('placements', () => refreshDesktop());
)JS";

const std::string_view pageStyle =
    R"CSS(:root { color-scheme: light dark; font-family: system-ui, sans-serif; }
:root[data-appearance="light"] { color-scheme: light; }
:root[data-appearance="dark"] { color-scheme: dark; }
body { margin: 0; padding: 16px 24px; background: Canvas; color: CanvasText; }
header { display: flex; flex-wrap: wrap; align-items: center; gap: 16px 32px; }
h1 { font-size: 1.4rem; margin: 0; }
nav a { margin-right: 12px; }
nav a[aria-current] { font-weight: bold; }
fieldset { border: 1px solid GrayText; border-radius: 6px; display: flex; gap: 6px; }
button[aria-pressed="true"] { font-weight: bold; outline: 2px solid Highlight; }
#opened { min-height: 1.4em; }
#desktop { display: flex; flex-wrap: wrap; gap: 24px; align-items: flex-start; }
.widget { display: flex; flex-direction: column; gap: 6px; }
.frame { position: relative; border-radius: 22px; overflow: hidden; box-shadow: 0 2px 10px #0004; }
.frame img { display: block; }
.frame.pending { width: 170px; height: 170px; display: grid; place-items: center; color: GrayText; }
.frame form { margin: 0; }
button.link { position: absolute; padding: 0; margin: 0; border: 0; background: transparent; cursor: pointer; }
button.link:focus-visible { outline: 3px solid Highlight; outline-offset: -3px; }
button.link:hover { background: #fff2; }
.remove { margin: 0; }
#gallery { display: grid; gap: 24px; }
.slot { border-top: 1px solid GrayText; padding-top: 12px; }
.slot h2 { margin: 0; font-size: 1.1rem; }
.kind { color: GrayText; margin: 2px 0; }
.snapshots { display: flex; flex-wrap: wrap; gap: 16px; align-items: flex-end; }
.snapshots img { display: block; border-radius: 22px; }
figure { margin: 0; }
figcaption { display: flex; gap: 8px; align-items: center; padding-top: 4px; }
figcaption form { margin: 0; }
.findings { border-left: 4px solid #c98a00; padding: 2px 12px; margin-top: 8px; }
.findings h3 { font-size: 0.95rem; margin: 4px 0; }
)CSS";

}  // namespace widgetd::http
