// widgetd's page driven in Debian's Chromium: a private session bus, throw-away XDG folders, a
// small group container and a recording handler for tavrinel:// links.
// WIDGETD and EXTENSION name the programs, CHROMIUM the browser.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawn, execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';

// playwright-core lies where `npm ci` put it: the working folder, not beside this file.
const {chromium} = createRequire(path.join(process.cwd(), 'package.json'))('playwright-core');

const WIDGETD = process.env.WIDGETD;
const EXTENSION = process.env.EXTENSION;
const GROUP = '7KQ2T4VRNL.app.tavrinel';

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'widgetd-page-'));
const container = path.join(home, 'data', 'group-containers', GROUP, 'widgets');
const received = path.join(home, 'received');
const env = {
  HOME: home, PATH: '/usr/bin:/bin', LANG: 'C.UTF-8',
  XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config'),
  XDG_CACHE_HOME: path.join(home, 'cache'), XDG_STATE_HOME: path.join(home, 'state'),
  XDG_RUNTIME_DIR: path.join(home, 'run'), XDG_DATA_DIRS: path.join(home, 'no-system-data'),
  XDG_CONFIG_DIRS: path.join(home, 'no-system-config'),
  LSAN_OPTIONS: `suppressions=${process.env.LSAN_SUPPRESSIONS ?? ''}:print_suppressions=0`,
};
for (const name of ['ASAN_OPTIONS', 'UBSAN_OPTIONS']) {
  if (process.env[name]) env[name] = process.env[name];
}
const musica = {
  plugin: 'musica', running: true, style: 'media', title: 'Águas de Março', subtitle: 'Elis',
  actions: [
    {id: 'anterior', title: 'Anterior', symbol: 'backward.fill'},
    {id: 'tocar-pausar', title: 'Pausar', symbol: 'pause.fill'},
    {id: 'proxima', title: 'Próxima', symbol: 'forward.fill'},
  ],
};

let busPid;
let daemon;
let browser;
let address;  // {port, token}
const ids = {};

async function waitFor(predicate, what, seconds = 20) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function widgetd(...args) {
  return execFileSync(WIDGETD, args, {env, encoding: 'utf8'}).trim();
}

// A raw request, so that the Host and Origin headers are ours to choose.
function request(pathname, {method = 'GET', headers = {}, body} = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({host: '127.0.0.1', port: address.port, path: pathname, method,
                              headers: {Host: `127.0.0.1:${address.port}`, ...headers}},
    (response) => {
      let text = '';
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers, text}));
    });
    req.on('error', reject);
    req.end(body);
  });
}

const cookie = () => `widgetd_token=${address.token}`;
const receivedLinks = () => (fs.existsSync(received) ? fs.readFileSync(received, 'utf8').split('\n').filter(Boolean) : []);

before(async () => {
  fs.mkdirSync(container, {recursive: true});
  fs.mkdirSync(env.XDG_RUNTIME_DIR, {mode: 0o700});
  fs.writeFileSync(path.join(container, 'index.json'), JSON.stringify({plugins: [
    {id: 'notas', slot: 1, name: 'Notas', icon: 'N', accent: '#2747c8'},
    {id: 'musica', slot: 4, name: 'Música', icon: 'M', accent: '#c2185b'},
    {id: 'quebrado', slot: 2, name: 'Quebrado', icon: 'Q'}]}));
  // A plugin's file with a mistake, for the gallery to tell its author.
  fs.writeFileSync(path.join(container, 'quebrado.json'), JSON.stringify({plugin: 'quebrado', running: 'sim'}));
  fs.writeFileSync(path.join(container, 'notas.json'), JSON.stringify({
    plugin: 'notas', running: true, title: 'Lista', subtitle: 'hoje',
    actions: [{id: 'nova', title: 'Nova'}]}));
  fs.writeFileSync(path.join(container, 'musica.json'), JSON.stringify(musica));

  const applications = path.join(env.XDG_DATA_HOME, 'applications');
  fs.mkdirSync(applications, {recursive: true});
  const recorder = path.join(home, 'record-link');
  fs.writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$@" >> '${received}'\n`, {mode: 0o755});
  fs.writeFileSync(path.join(applications, 'recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${recorder} %u\nMimeType=x-scheme-handler/tavrinel;\n`);
  fs.mkdirSync(env.XDG_CONFIG_HOME, {recursive: true});
  fs.writeFileSync(path.join(env.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/tavrinel=recorder.desktop\n');

  const [busAddress, pid] = execFileSync('dbus-daemon',
    ['--session', '--fork', '--print-address=1', '--print-pid=1'], {env, encoding: 'utf8'}).split('\n');
  env.DBUS_SESSION_BUS_ADDRESS = busAddress;
  busPid = Number(pid);

  daemon = spawn(WIDGETD, ['serve', '--http', '--extension', EXTENSION, '--coalesce', '0.05',
                           '--idle-exit', '5', '--min-reload', '0.2'],
  {env, stdio: ['ignore', 'inherit', 'inherit']});
  const addressFile = path.join(env.XDG_RUNTIME_DIR, 'tavrinel', 'widgetd-page.json');
  await waitFor(() => fs.existsSync(addressFile), 'the page address');
  assert.equal(fs.statSync(addressFile).mode & 0o777, 0o600);
  address = JSON.parse(fs.readFileSync(addressFile, 'utf8'));
  assert.equal(widgetd('open'), `http://127.0.0.1:${address.port}/?token=${address.token}`);

  ids.musica = widgetd('place', 'tavrinel.slot.4', 'medium');
  ids.notas = widgetd('place', 'tavrinel.slot.1', 'small');
  await waitFor(() => JSON.parse(widgetd('list')).every((widget) => widget.picture), 'both pictures');

  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  if (daemon && daemon.exitCode === null) {
    const ended = new Promise((resolve) => daemon.once('exit', resolve));
    daemon.kill('SIGTERM');
    await ended;
  }
  if (busPid) process.kill(busPid, 'SIGTERM');
  fs.rmSync(home, {recursive: true, force: true});
});

async function openPage() {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${address.port}/?token=${address.token}`);
  // The token went into a cookie and out of the address bar.
  assert.equal(new URL(page.url()).search, '');
  return page;
}

// The mean brightness (0..255) of a widget's picture, as the page shows it.
function brightness(page, id) {
  return page.evaluate(async (widgetId) => {
    const img = document.querySelector(`section[data-id="${widgetId}"] img`);
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(img, 0, 0);
    const {data} = context.getImageData(0, 0, canvas.width, canvas.height);
    let sum = 0;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i + 3] < 255) continue;  // the rounded corners
      sum += (data[i] + data[i + 1] + data[i + 2]) / 3;
      count += 1;
    }
    return sum / count;
  }, id);
}

test('requests without the token, from a foreign Host or Origin, and unknown routes are refused', async () => {
  const cases = [
    ['/', {}, 403],
    ['/?token=wrong', {}, 403],
    [`/picture/${ids.notas}`, {headers: {Cookie: 'widgetd_token=x'}}, 403],
    ['/', {headers: {Host: `localhost:${address.port}`, Cookie: cookie()}}, 403],
    [`/?token=${address.token}`, {headers: {Host: `evil.example:${address.port}`}}, 403],
    ['/click', {method: 'POST', headers: {Cookie: cookie(), Origin: 'http://evil.example',
                                          'Content-Type': 'application/x-www-form-urlencoded'},
                body: `id=${ids.musica}&link=0`}, 403],
    ['/click', {method: 'POST', headers: {Cookie: cookie()}, body: `id=${ids.musica}&link=0`}, 403],
    ['/nowhere', {headers: {Cookie: cookie()}}, 404],
    ['/picture/../../widgets.json', {headers: {Cookie: cookie()}}, 404],
    ['/', {headers: {Cookie: cookie()}}, 200],
  ];
  for (const [pathname, options, status] of cases) {
    const answer = await request(pathname, options);
    assert.equal(answer.status, status, `${options.method ?? 'GET'} ${pathname} ${JSON.stringify(options.headers)}`);
    assert.equal(answer.headers['access-control-allow-origin'], undefined);
  }
  assert.deepEqual(receivedLinks(), []);
  const visit = await request(`/?token=${address.token}`);
  assert.equal(visit.status, 303);
  assert.match(visit.headers['set-cookie'][0], /HttpOnly; SameSite=Strict/);
});

test('the page lists the placed widgets, each picture at its size, without script', async () => {
  const context = await browser.newContext({javaScriptEnabled: false});
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${address.port}/?token=${address.token}`);
  const sections = page.locator('section.widget');
  assert.deepEqual(await sections.evaluateAll((all) => all.map((s) => s.dataset.id)), [ids.musica, ids.notas]);
  const sizes = await page.locator('section.widget img').evaluateAll(
    (images) => images.map((img) => [img.width, img.naturalWidth]));
  for (const [width, natural] of sizes) assert.equal(natural, width * 2);
  await page.screenshot({path: path.join(os.tmpdir(), 'widgetd-page.png'), fullPage: true});
  await context.close();
});

test('a media control clicked or pressed by its name opens its deep link', async () => {
  const page = await openPage();
  await page.getByRole('button', {name: 'Pausar'}).click();
  await page.getByText('tavrinel://widget/musica/tocar-pausar').waitFor();
  await page.getByRole('button', {name: 'Próxima'}).focus();
  await page.keyboard.press('Enter');
  await page.getByText('tavrinel://widget/musica/proxima').waitFor();
  await waitFor(() => receivedLinks().length === 2, 'the two links');
  assert.deepEqual(receivedLinks(), ['tavrinel://widget/musica/tocar-pausar', 'tavrinel://widget/musica/proxima']);
  await page.context().close();
});

test('new content and a reload update the picture in place, within a second', async () => {
  const page = await openPage();
  await page.evaluate(() => { window.samePage = true; });
  const img = page.locator(`section[data-id="${ids.musica}"] img`);
  const before = await img.getAttribute('src');
  fs.writeFileSync(path.join(container, 'musica.json'), JSON.stringify({...musica, title: 'Garota de Ipanema'}));
  const started = Date.now();
  widgetd('reload', 'tavrinel.slot.4');
  await waitFor(async () => (await img.getAttribute('src')) !== before, 'a new picture', 5);
  const elapsed = Date.now() - started;
  assert.ok(elapsed < 1000, `took ${elapsed} ms`);
  assert.equal(await page.evaluate(() => window.samePage), true);
  assert.match(await img.getAttribute('src'), /\?v=[1-9]/);
  await page.context().close();
});

test('the dark switch darkens the pictures, the light one brings them back', async () => {
  const page = await openPage();
  const img = page.locator(`section[data-id="${ids.notas}"] img`);
  const light = await brightness(page, ids.notas);
  for (const [name, darker] of [['Escura', true], ['Clara', false]]) {
    const before = await img.getAttribute('src');
    await page.getByRole('button', {name}).click();
    await waitFor(async () => (await img.getAttribute('src')) !== before, `the ${name} picture`);
    const value = await brightness(page, ids.notas);
    if (darker) assert.ok(value < light - 60, `dark ${value} vs light ${light}`);
    else assert.ok(Math.abs(value - light) < 1, `light again ${value} vs ${light}`);
    assert.equal(await page.getByRole('button', {name}).getAttribute('aria-pressed'), 'true');
    if (darker) {
      // The host's own setting changing behind the page's choice leaves the choice in place.
      for (const own of ['dark', 'light']) {
        execFileSync('gdbus', ['call', '--session', '--dest', 'app.tavrinel.WidgetHost1',
          '--object-path', '/app/tavrinel/WidgetHost1', '--method',
          'app.tavrinel.WidgetHost1.SetAppearance', own], {env});
      }
      await new Promise((resolve) => setTimeout(resolve, 1000));
      assert.ok(await brightness(page, ids.notas) < light - 60, 'still dark');
    }
  }
  await page.context().close();
});

test('a burst of requests and streams dropped mid-way leave the server answering', async () => {
  const headers = {Cookie: cookie()};
  const dropped = [];
  for (let i = 0; i < 20; i += 1) {
    dropped.push(new Promise((resolve) => {
      const req = http.request({host: '127.0.0.1', port: address.port, path: '/events',
                                headers: {Host: `127.0.0.1:${address.port}`, ...headers}},
      (response) => response.once('data', () => { req.destroy(); resolve(); }));
      req.on('error', resolve);
      req.end();
    }));
  }
  await Promise.all(dropped);
  const burst = await Promise.all(Array.from({length: 100}, (_, i) =>
    request(i % 2 ? '/' : `/picture/${ids.musica}`, {headers})));
  assert.ok(burst.every((answer) => answer.status === 200));
  widgetd('reload', 'tavrinel.slot.1');  // writes to every stream, the dropped ones included
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal((await request('/', {headers})).status, 200);
  assert.equal(daemon.exitCode, null);
});

// Where the page's screenshots are kept for people to look at.
const shots = path.join(process.cwd(), 'screenshots');
fs.mkdirSync(shots, {recursive: true});

const SIZES = {small: [170, 170], medium: [364, 170], large: [364, 382]};

// The gallery once the extension has said what it offers and its check has come.
async function openGallery(options = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${address.port}/gallery?token=${address.token}`);
  await waitFor(async () => {
    if (await page.locator('li.card .findings').count()) return true;
    await page.reload();
    return false;
  }, 'the gallery and its findings');
  return page;
}

// The shown previews: family, rendered box in CSS pixels and the picture's own size.
function shownPreviews(page) {
  return page.locator('li.card:not([hidden]) img.preview').evaluateAll((images) => images
    .filter((img) => img.getBoundingClientRect().width > 0)
    .map((img) => {
      const box = img.getBoundingClientRect();
      return {kind: img.closest('li').dataset.kind, family: img.dataset.family,
              box: [box.width, box.height], natural: [img.naturalWidth, img.naturalHeight],
              source: img.currentSrc};
    }));
}

async function loaded(page) {
  await waitFor(() => page.locator('li.card:not([hidden]) img.preview').evaluateAll((images) =>
    images.filter((img) => img.getBoundingClientRect().width > 0)
      .every((img) => img.complete && img.naturalWidth > 0)), 'the previews');
}

test('the gallery is a grid of kinds by name, each preview at the widget\'s size, without script', async () => {
  for (const deviceScaleFactor of [1, 2]) {
    const page = await openGallery({javaScriptEnabled: false, deviceScaleFactor});
    const cards = page.locator('li.card');
    // The kinds a plugin holds (the other slots are offered in no size).
    const kinds = await cards.evaluateAll((all) => all.map((card) => card.dataset.kind));
    assert.deepEqual(kinds, ['tavrinel.slot.1', 'tavrinel.slot.2', 'tavrinel.slot.4']);
    const musica = page.locator('li.card[data-kind="tavrinel.slot.4"]');
    assert.equal(await musica.locator('h2').textContent(), 'M Música');
    assert.equal(await page.locator('.findings').first().isVisible(), false);
    // Every card offering a size shows one preview, the first size's, at that size in CSS
    // pixels, drawn for the screen's scale.
    await loaded(page);
    const previews = await shownPreviews(page);
    assert.equal(previews.length, kinds.length);
    for (const preview of previews) {
      assert.deepEqual(preview.box, SIZES[preview.family], JSON.stringify(preview));
      // The picture drawn for the screen's scale (its natural size is counted in CSS pixels).
      assert.deepEqual(preview.natural, SIZES[preview.family]);
      assert.ok(preview.source.endsWith(deviceScaleFactor === 1 ? `/${preview.family}@1x` : `/${preview.family}`),
        preview.source);
    }
    // The size picker works without script too.
    await musica.locator('.segment', {hasText: 'Grande'}).click();
    assert.equal(await musica.getByRole('radio', {name: 'Grande'}).isChecked(), true);
    const large = (await shownPreviews(page)).find((preview) => preview.kind === 'tavrinel.slot.4');
    assert.equal(large.family, 'large');
    assert.deepEqual(large.box, SIZES.large);
    // So does the search, through the server.
    await page.getByRole('searchbox', {name: 'Buscar widgets'}).fill('música');
    await page.keyboard.press('Enter');
    await page.waitForURL(/q=m%C3%BAsica/);
    assert.deepEqual(await page.locator('li.card').evaluateAll((all) => all.map((card) => card.dataset.kind)),
      ['tavrinel.slot.4']);
    await page.context().close();
  }
  assert.equal((await request('/snapshot/tavrinel.slot.9/small', {headers: {Cookie: cookie()}})).status, 404);
  assert.equal((await request('/snapshot/tavrinel.slot.4/small@9x', {headers: {Cookie: cookie()}})).status, 404);
});

test('the gallery narrows as one types, and shows the findings to authors on request', async () => {
  const page = await openGallery();
  const search = page.getByRole('searchbox', {name: 'Buscar widgets'});
  const shown = () => page.locator('li.card:not([hidden])').evaluateAll((all) => all.map((card) => card.dataset.kind));
  for (const [query, expected] of [['MUSICA', ['tavrinel.slot.4']], ['zzz', []]]) {
    await search.fill(query);
    assert.deepEqual(await shown(), expected, query);
  }
  assert.equal(await page.locator('#gallery-count').textContent(), 'Nenhum widget encontrado.');
  await search.fill('');
  assert.equal((await shown()).length, 3);

  const findings = page.locator('li.card[data-kind="tavrinel.slot.2"] .findings');
  assert.equal(await findings.isVisible(), false);
  await page.getByRole('switch', {name: 'Para autores'}).check();
  assert.equal(await findings.isVisible(), true);
  assert.match(await findings.locator('li').first().textContent(),
    /^erro: "sim" não é true nem false.*\(widgets\/quebrado.json \/running\)$/);
  await page.context().close();
});

test('a widget is added from the gallery and removed from the desktop by keyboard alone', async () => {
  const page = await openGallery();
  await page.getByRole('searchbox', {name: 'Buscar widgets'}).focus();
  // Tab until the named control has the focus; nothing but keys.
  async function tabTo(name, role, key = 'Tab') {
    for (let i = 0; i < 80; i += 1) {
      const focused = await page.evaluate(() => {
        const element = document.activeElement;
        return [element.getAttribute('aria-label') || element.labels?.[0]?.textContent || element.textContent,
                element.closest('li.card')?.dataset.kind ?? ''];
      });
      if (focused[0].trim() === name && (!role || focused[1] === role)) return;
      await page.keyboard.press(key);
    }
    throw new Error(`no ${name} reached by ${key}`);
  }
  await tabTo('Pequeno', 'tavrinel.slot.4');
  await page.keyboard.press('ArrowRight');  // Médio
  await page.keyboard.press('ArrowRight');  // Grande
  const musica = page.locator('li.card[data-kind="tavrinel.slot.4"]');
  assert.equal(await musica.getByRole('radio', {name: 'Grande'}).isChecked(), true);
  await tabTo('Adicionar M Música');
  await page.keyboard.press('Enter');
  await page.getByText('M Música (grande) foi adicionado à mesa.').waitFor();
  const placed = JSON.parse(widgetd('list'));
  const added = placed.at(-1);
  assert.deepEqual([added.kind, added.family], ['tavrinel.slot.4', 'large']);

  await tabTo('Mesa', '', 'Shift+Tab');
  await page.keyboard.press('Enter');
  await page.waitForURL(`http://127.0.0.1:${address.port}/`);
  const section = page.locator(`section[data-id="${added.id}"]`);
  await section.locator('img').waitFor();
  // Named by the kind's display name (its icon, then its name) and size.
  assert.equal(await section.getAttribute('aria-label'), 'M Música (grande)');
  await page.evaluate(() => { window.samePage = true; });
  await tabTo('Remover M Música (grande)');
  await page.keyboard.press('Enter');
  await section.waitFor({state: 'detached'});
  assert.deepEqual(JSON.parse(widgetd('list')).map((widget) => widget.id), [ids.musica, ids.notas]);
  assert.equal(await page.evaluate(() => window.samePage), true);
  await page.context().close();
});

test('two widgets of one kind and size are told apart by their labels', async () => {
  const second = widgetd('place', 'tavrinel.slot.1', 'small');
  try {
    const page = await openPage();
    const labels = await page.locator('section.widget').evaluateAll((all) => all.map((s) => s.getAttribute('aria-label')));
    assert.deepEqual(labels, ['M Música (médio)', 'N Notas (pequeno, 1º)', 'N Notas (pequeno, 2º)']);
    await page.getByRole('button', {name: 'Remover N Notas (pequeno, 2º)'}).waitFor();
    await page.context().close();
  } finally {
    widgetd('remove', second);
  }
});

test('the gallery has light and dark styles of its own that follow the switch', async () => {
  const page = await openGallery();
  await page.setViewportSize({width: 1320, height: 900});
  const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const seen = {};
  for (const [name, file] of [['Escura', 'dark'], ['Clara', 'light']]) {
    await page.getByRole('button', {name}).click();
    await waitFor(async () => (await page.getByRole('button', {name}).getAttribute('aria-pressed')) === 'true', name);
    await loaded(page);
    seen[file] = await background();
    await page.screenshot({path: path.join(shots, `gallery-${file}.png`), fullPage: true});
  }
  const brightness = (rgb) => rgb.match(/\d+/g).slice(0, 3).map(Number).reduce((a, b) => a + b) / 3;
  assert.ok(brightness(seen.dark) < 40, seen.dark);
  assert.ok(brightness(seen.light) > 220, seen.light);
  await page.goto(`http://127.0.0.1:${address.port}/`);
  await page.screenshot({path: path.join(shots, 'desktop-light.png'), fullPage: true});
  await page.context().close();
});

test('a second host leaves the page of the first in place', () => {
  const addressFile = path.join(env.XDG_RUNTIME_DIR, 'tavrinel', 'widgetd-page.json');
  const before = fs.readFileSync(addressFile, 'utf8');
  let status = 0;
  try {
    execFileSync(WIDGETD, ['serve', '--http', '--extension', EXTENSION], {env, stdio: 'ignore', timeout: 20000});
  } catch (error) {
    status = error.status;
  }
  assert.equal(status, 1);
  assert.equal(fs.readFileSync(addressFile, 'utf8'), before);
  assert.equal(widgetd('open'), `http://127.0.0.1:${address.port}/?token=${address.token}`);
});
