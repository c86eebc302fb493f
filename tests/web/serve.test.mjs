// serve.test.mjs - ovbrowse serve's page in the system's headless Chromium, by Playwright.
//
//   OV_BIN=BUILD/bin OV_EXAMPLE=examples/Library.xml OV_OUT=BUILD/web node --test serve.test.mjs
// With OV_BENCH_LIBRARY=FILE (a make-library file) it measures the page on that library
// instead and prints the figures.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { BIN, ffmpeg, launchBrowser, startServer, stopServer } from './support.mjs';

const EXAMPLE = process.env.OV_EXAMPLE;
const OUT = process.env.OV_OUT || os.tmpdir();
const BENCH = process.env.OV_BENCH_LIBRARY;
const XSS = '<img src=x onerror=alert(1)>';
const BIDI = 'Song \u202egpj.exe';

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ovbrowse-web-'));
let browser, server, page, library;

before(async () => {
  library = path.join(scratch, 'Library.xml');
  if (BENCH) {
    // Every track's file is one real song made here, so that the preview has one to play.
    const song = path.join(scratch, 'bench.mp3');
    ffmpeg('-f', 'lavfi', '-i', 'sine=d=30', '-c:a', 'libmp3lame', song);
    const text = fs.readFileSync(BENCH, 'utf8');
    fs.writeFileSync(library, text.replace(/<key>Location<\/key><string>[^<]*<\/string>/g,
                                           '<key>Location</key><string>file://' + encodeURI(song) + '</string>'));
  } else {
    // A track and a playlist named as markup: the page must show those characters.
    const xssXml = XSS.replace(/</g, '&lt;').replace(/>/g, '&gt;');
    // One song with a picture in it, made here: the first track of the example points at it.
    const cover = path.join(scratch, 'cover.png');
    const song = path.join(scratch, 'song.mp3');
    ffmpeg('-f', 'lavfi', '-i', 'color=c=red:s=64x48', '-frames:v', '1', cover);
    ffmpeg('-f', 'lavfi', '-i', 'sine=d=4', '-i', cover, '-map', '0:a', '-map', '1', '-c:a', 'libmp3lame',
           '-c:v', 'copy', '-id3v2_version', '3', '-metadata:s:v:0', 'comment=Cover (front)', song);
    const text = fs.readFileSync(EXAMPLE, 'utf8')
      .replace('<key>Name</key><string>Paper Boats</string>', '<key>Name</key><string>' + xssXml + '</string>')
      .replace('file:///home/alex/Music/Melvano/Melvano%20Media/Music/The%20Velvet%20Harbor/Lanterns/01%20Northern%20Lights.m4a',
               'file://' + encodeURI(song))
      .replace('<key>Name</key><string>Low Tide</string>', '<key>Name</key><string>' + BIDI + '</string>')
      .replace('<key>Name</key><string>Summer Hits</string>', '<key>Name</key><string>' + xssXml + ' hits</string>');
    fs.writeFileSync(library, text);
  }
  browser = await launchBrowser(...(BENCH ? ['--autoplay-policy=no-user-gesture-required'] : []));
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1200, height: 800 } });
  page = await context.newPage();
  page.on('dialog', (d) => { page.dialogSeen = d.message(); d.dismiss(); });
  await page.addInitScript(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => { for (const e of list.getEntries()) window.longTasks.push(e.duration); })
      .observe({ type: 'longtask', buffered: true });
  });
  server = await startServer(scratch, library, '--dry-run');
  await page.goto(server.address);
  // A benchmark's tree may take longer than a test's.
  await page.waitForSelector('body[data-tree-ready]', { timeout: BENCH ? Number(process.env.OV_BENCH_TIMEOUT_MS || 30000) : 30000 });
});

after(async () => {
  if (browser) await browser.close();
  if (server) await stopServer(server);
  fs.rmSync(scratch, { recursive: true, force: true });
});

// An item's folder in the flat tree: the nearest item before it one level up.
function parentName(p) {
  return p.evaluate(() => {
    const item = document.activeElement;
    const level = Number(item.getAttribute('aria-level'));
    let up = item.previousElementSibling;
    while (up && Number(up.getAttribute('aria-level')) >= level) up = up.previousElementSibling;
    return up ? up.querySelector(':scope > .label > .name').textContent : null;
  });
}

const treeItem = (name) => page.locator('li[role=treeitem]', { has: page.locator(':scope > .label > .name', { hasText: new RegExp('^' + name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$') }) }).first();

async function apiTree() {
  return page.evaluate(async () => {
    const token = sessionStorage.getItem('ovbrowse-token');
    return (await fetch('/api/tree', { headers: { 'X-OVBrowse-Token': token } })).json();
  });
}

/// Runs steps, which choose rows; if a new tree was published meanwhile (the page then
/// lists the group afresh and starts its choice over), runs them once more.
async function againOnNewTree(steps) {
  for (let attempt = 0; ; ++attempt) {
    const before = await page.evaluate(() => document.body.dataset.listReady || '0');
    try {
      return await steps();
    } catch (err) {
      const now = await page.evaluate(() => document.body.dataset.listReady || '0');
      if (attempt > 0 || now === before) throw err;
    }
  }
}

async function selectAndWait(locator) {
  const before = await page.evaluate(() => document.body.dataset.listReady || '0');
  await locator.locator(':scope > .label').click();
  await page.waitForFunction((b) => (document.body.dataset.listReady || '0') !== b, before);
}

if (!BENCH) {
  test('the tree shows every group with its name and icon', async () => {
    const tree = await apiTree();
    const all = [];
    const walk = (n) => { all.push(n); for (const c of n.children) walk(c); };
    walk(tree.root);
    if (tree.movies) walk(tree.movies);
    assert.ok(all.length > 20);
    // Icons come as blobs fetched with the token header.
    await page.waitForFunction(() => [...document.querySelectorAll('#tree img[data-icon]')]
      .every((i) => i.src && i.complete && i.naturalWidth));
    const shown = await page.$$eval('li[role=treeitem]', (lis) => lis.map((li) => ({
      key: li.dataset.key,
      name: li.querySelector(':scope > .label > .name').textContent,
      icon: li.querySelector(':scope > .label > img').dataset.icon,
      src: li.querySelector(':scope > .label > img').getAttribute('src'),
      loaded: li.querySelector(':scope > .label > img').naturalWidth,
    })));
    const byKey = new Map(shown.map((s) => [s.key, s]));
    for (const n of all) {
      const s = byKey.get(n.key);
      assert.ok(s, 'group ' + n.name + ' is shown');
      assert.equal(s.name, n.name);
      if (n.icon) {
        assert.equal(s.icon, n.icon);
        assert.match(s.src, /^blob:/);
        assert.equal(s.loaded, 32, 'the icon of ' + n.name + ' loaded');
      }
    }
  });

  test('clicking a group fills the table; search narrows it', async () => {
    await selectAndWait(treeItem('Music'));
    const total = Number(await page.getAttribute('#grid', 'aria-rowcount')) - 1;
    assert.ok(total > 10, 'Music has ' + total + ' rows');
    assert.ok(await page.locator('#rows [role=row]').count() > 5);
    assert.match(await page.getAttribute('#search', 'placeholder'), /Search/);
    const before = await page.evaluate(() => document.body.dataset.listReady);
    await page.fill('#search', 'velvet');
    await page.waitForFunction((b) => document.body.dataset.listReady !== b, before);
    const narrowed = Number(await page.getAttribute('#grid', 'aria-rowcount')) - 1;
    assert.ok(narrowed > 0 && narrowed < total, narrowed + ' of ' + total);
    const artists = await page.$$eval('#rows [role=row] [role=gridcell]:nth-child(2)', (c) => c.map((x) => x.textContent));
    for (const a of artists) assert.match(a, /Velvet/i);
    await page.fill('#search', '');
  });

  test('artwork appears beside the table for a track that has some', async () => {
    const row = (name) => page.locator('#rows .row', { has: page.locator('[role=gridcell]', { hasText: new RegExp('^' + name + '$') }) }).first();
    await againOnNewTree(async () => {
      await selectAndWait(treeItem('Music'));
      await row('Northern Lights').click();
      await page.waitForFunction(() => document.body.dataset.artwork === '1001', null, { timeout: 10000 });
    });
    const img = page.locator('#artwork-image');
    assert.equal(await img.isVisible(), true);
    // Scaled by the server to fit the panel's size, the picture keeps its shape.
    assert.deepEqual(await img.evaluate((i) => [i.naturalWidth, i.naturalHeight]), [64, 48]);
    await row('The Lighthouse Song').click();
    await page.waitForFunction(() => document.body.dataset.artwork === '');
    assert.equal(await page.textContent('#artwork-none'), 'No artwork');
  });

  test('names made of markup are shown as text', async () => {
    await selectAndWait(treeItem('Music'));
    const cell = page.locator('#rows [role=gridcell]', { hasText: XSS });
    await cell.first().waitFor();
    assert.equal(await cell.first().textContent(), XSS);
    assert.equal(await page.locator('img[src="x"]').count(), 0);
    assert.ok(await treeItem(XSS + ' hits').count() === 1);
    assert.equal(page.dialogSeen, undefined);
    // A name with direction controls keeps them to itself.
    const turned = page.locator('#rows [role=gridcell]', { hasText: BIDI });
    await turned.first().waitFor();
    assert.equal(await turned.first().evaluate((c) => getComputedStyle(c).unicodeBidi), 'isolate');
    assert.equal(await treeItem('Music').locator(':scope > .label > .name').evaluate((c) => getComputedStyle(c).unicodeBidi),
                 'isolate');
  });

  test('the context menu shows the plug-in\'s titles, chooses its row; a dry-run action is reported', async () => {
    await selectAndWait(treeItem('Mixtapes'));
    const listed = await page.evaluate(() => document.body.dataset.listReady);
    await treeItem('Music').locator(':scope > .label').click({ button: 'right' });
    await page.waitForSelector('#menu:not([hidden]) [role=menuitem]');
    assert.equal(await treeItem('Music').getAttribute('aria-selected'), 'true');
    assert.equal(await treeItem('Mixtapes').getAttribute('aria-selected'), 'false');
    assert.equal(await page.textContent('#menu .title'), 'Group Context Menu');
    const items = await page.$$eval('#menu [role=menuitem]', (l) => l.map((x) => x.textContent));
    assert.deepEqual(items, ['Open in Melvano']);
    await page.click('#menu [role=menuitem]');
    // The result shows in the message area, for a while; the header keeps the count.
    await page.waitForSelector('#message:not([hidden])');
    assert.match(await page.textContent('#message'), /Would have done \(dry run\): .*reveal playlist id/);
    assert.doesNotMatch(await page.textContent('header'), /dry run/);
    await page.waitForFunction((b) => document.body.dataset.listReady !== b, listed);
    // A track's menu too, on a row not chosen before: it becomes the chosen one.
    const second = page.locator('#rows .row').nth(1);
    const track = await second.getAttribute('data-track');
    await second.click({ button: 'right' });
    await page.waitForSelector('#menu:not([hidden]) [role=menuitem]');
    assert.equal(await page.textContent('#menu .title'), 'Object Context Menu');
    assert.deepEqual(await page.$$eval('#rows .row[aria-selected=true]', (r) => r.map((x) => x.dataset.track)), [track]);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#message', { state: 'hidden', timeout: 15000 });
  });

  test('a server on another port gets nothing from the browser that lets it ask this one', async () => {
    // What a page of another local server receives when the user visits it after ours.
    const seen = [];
    const other = http.createServer((req, res) => {
      seen.push({ url: req.url, headers: req.headers });
      res.setHeader('Content-Type', 'text/html');
      res.end('<img src="/pixel.png"><script>fetch("/probe", { credentials: "include" })</script>');
    });
    other.listen(0, '127.0.0.1');
    await once(other, 'listening');
    const visit = await page.context().newPage();
    try {
      await visit.goto('http://127.0.0.1:' + other.address().port + '/');
      await visit.waitForFunction(() => performance.getEntriesByType('resource').length >= 2);
      await visit.waitForTimeout(200);
    } finally {
      await visit.close();
      other.close();
    }
    assert.ok(seen.length >= 1);
    const token = await page.evaluate(() => sessionStorage.getItem('ovbrowse-token'));
    const first = new URL(server.address).searchParams.get('token');
    const port = new URL(server.address).port;
    for (const { headers } of seen) {
      const text = JSON.stringify(headers);
      assert.ok(!text.includes(token) && !text.includes(first), 'the other server got a token: ' + text);
      // Whatever it got, sent on to us as headers and as the token header, authorises nothing.
      for (const value of [...Object.values(headers), ...(headers.cookie || '').split(/[;=]\s*/)]) {
        const res = await fetch('http://127.0.0.1:' + port + '/api/tree', {
          headers: { ...headers, host: '127.0.0.1:' + port, 'X-OVBrowse-Token': String(value) },
        });
        assert.equal(res.status, 403);
      }
    }
  });

  test('a page left open a minute with no change asks for no tree', async () => {
    const context = await browser.newContext();
    const still = await context.newPage();
    const other = await startServer(scratch, library, '--dry-run');
    try {
      const trees = [];
      still.on('request', (r) => { if (new URL(r.url()).pathname === '/api/tree') trees.push(r.url()); });
      await still.clock.install();
      await still.goto(other.address);
      await still.waitForSelector('body[data-tree-ready]');
      // The stream's first event names the tree the page has: it fetches nothing more.
      await still.waitForSelector('body[data-stream-generation="1"]');
      assert.equal(trees.length, 1);
      for (let s = 0; s < 60; ++s) await still.clock.runFor(1000);
      assert.equal(trees.length, 1, 'tree requests: ' + trees.length);
      assert.equal(await still.evaluate(() => document.body.dataset.generation), '1');
      // The address no longer shows the token; a reload keeps the page's own.
      assert.equal(new URL(still.url()).search, '');
      await still.reload();
      await still.waitForSelector('body[data-tree-ready]');
      // The printed address opened the page once: another browser gets told so, and nothing.
      const elsewhere = await browser.newContext();
      try {
        const late = await elsewhere.newPage();
        const answer = await late.goto(other.address);
        assert.equal(answer.status(), 403);
        await late.goto(new URL('/', other.address).href);
        await late.waitForSelector('#problem:not([hidden])');
        assert.match(await late.textContent('#problem'), /address that ovbrowse serve printed/);
        assert.equal(await late.locator('li[role=treeitem]').count(), 0);
      } finally {
        await elsewhere.close();
      }
    } finally {
      await context.close();
      await stopServer(other);
    }
  });

  test('Copy downloads a pasteboard file that ovbrowse paste reads back', async () => {
    await selectAndWait(treeItem('Mixtapes'));
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#copy')]);
    const file = path.join(scratch, 'copied.plist');
    await download.saveAs(file);
    const r = spawnSync(path.join(BIN, 'ovbrowse'), ['paste', file], { env: server.env, encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    assert.match(r.stdout, /Mixtapes/);
    assert.match(r.stdout, /Summer/);
    await page.click('#export');
    const [exported] = await Promise.all([page.waitForEvent('download'),
                                          page.click('#menu [role=menuitem]:has-text("whole library")')]);
    const libraryFile = path.join(scratch, 'exported.xml');
    await exported.saveAs(libraryFile);
    const t = spawnSync(path.join(BIN, 'ovbrowse'), ['tree', '--library', libraryFile], { env: server.env, encoding: 'utf8' });
    assert.equal(t.status, 0, t.stderr);
    assert.match(t.stdout, /Summer/);
  });

  test('keyboard navigation of the tree', async () => {
    await treeItem('Music').locator(':scope > .label').click();
    await page.keyboard.press('ArrowDown');
    const next = await page.evaluate(() => document.activeElement.querySelector(':scope > .label > .name').textContent);
    assert.notEqual(next, 'Music');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-selected')), 'true');
    await page.keyboard.press('ArrowUp');
    assert.equal(await page.evaluate(() => document.activeElement.querySelector(':scope > .label > .name').textContent), 'Music');
    // A folder opens with ArrowRight, its first child is reached with another; ArrowLeft
    // goes back to the folder and then closes it.
    await treeItem('Mixtapes').locator(':scope > .label').click();
    assert.equal(await treeItem('Mixtapes').getAttribute('aria-expanded'), 'false');
    await page.keyboard.press('ArrowRight');
    assert.equal(await treeItem('Mixtapes').getAttribute('aria-expanded'), 'true');
    // Shown in place, Summer's own contents still hidden: it stays closed.
    assert.equal(await treeItem('Summer').isVisible(), true);
    assert.equal(await treeItem('Beach Day').isVisible(), false);
    await page.keyboard.press('ArrowRight');
    assert.equal(await parentName(page), 'Mixtapes');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await page.evaluate(() => document.activeElement.querySelector(':scope > .label > .name').textContent), 'Mixtapes');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await treeItem('Mixtapes').getAttribute('aria-expanded'), 'false');
    assert.equal(await treeItem('Summer').isVisible(), false);
  });

  test('a folder opens and closes with every folder inside it: Alt on the twisty, Shift with the arrows', async () => {
    const shown = () => Promise.all(['Summer', 'Beach Day', XSS + ' hits', 'Road Trip'].map((n) => treeItem(n).isVisible()));
    const twisty = treeItem('Mixtapes').locator(':scope > .label > .twisty');
    await twisty.click({ modifiers: ['Alt'] });
    assert.deepEqual(await shown(), [true, true, true, true]);
    assert.equal(await treeItem('Summer').getAttribute('aria-expanded'), 'true');
    await twisty.click({ modifiers: ['Alt'] });
    assert.deepEqual(await shown(), [false, false, false, false]);
    // Closed with it, Summer stays closed when Mixtapes alone opens again.
    await twisty.click();
    assert.deepEqual(await shown(), [true, false, false, true]);
    await twisty.click();
    assert.deepEqual(await shown(), [false, false, false, false]);
    await page.keyboard.press('Shift+ArrowRight');
    assert.deepEqual(await shown(), [true, true, true, true]);
    // End goes to the last item shown, whichever tree it is in; Home to the first.
    await page.keyboard.press('Shift+ArrowLeft');
    assert.deepEqual(await shown(), [false, false, false, false]);
    assert.equal(await treeItem('Mixtapes').getAttribute('aria-expanded'), 'false');
    const focused = () => page.evaluate(() => document.activeElement.querySelector(':scope > .label > .name').textContent);
    await page.keyboard.press('Home');
    assert.equal(await focused(), (await apiTree()).root.name);
    await page.keyboard.press('End');
    const tree = await apiTree();
    const last = (tree.movies || tree.root).children.at(-1);
    assert.equal(await focused(), last.name);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-selected')), 'true');
  });

  test('keyboard navigation of the table', async () => {
    // The page answers a key on its own time: wait for the chosen row rather than read it at once.
    const chosen = (name) =>
      page.waitForFunction(
        (n) => [...document.querySelectorAll('#rows .row[aria-selected=true] [role=gridcell]:first-child')]
          .map((x) => x.textContent).join('\n') === n,
        name, { timeout: 5000 });
    await againOnNewTree(async () => {
      await selectAndWait(treeItem('Music'));
      const names = await page.$$eval('#rows .row [role=gridcell]:first-child', (c) => c.map((x) => x.textContent));
      await page.focus('#grid');
      await page.keyboard.press('ArrowDown');
      await chosen(names[0]);
      await page.keyboard.press('ArrowDown');
      await chosen(names[1]);
      await page.keyboard.press('ArrowUp');
      await chosen(names[0]);
      await page.waitForFunction(() => document.body.dataset.artwork === '1001', null, { timeout: 10000 });
      await page.keyboard.press('End');
      const total = Number(await page.getAttribute('#grid', 'aria-rowcount')) - 1;
      await page.waitForSelector(`#rows .row[aria-selected=true][aria-rowindex="${total + 1}"]`, { timeout: 5000 });
    });
  });

  test('a chain of folders 100,000 deep is shown, and its deepest folder reached and chosen', async () => {
    // Folder i is the only child of folder i-1, listed top first as a player writes them.
    const depth = 100000;
    const id = (i) => (0x1000000 + i).toString(16).toUpperCase().padStart(16, '0');
    const parts = ['<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n',
      '<key>Major Version</key><integer>1</integer><key>Minor Version</key><integer>1</integer>\n',
      '<key>Application Version</key><string>12.9.5.5</string>\n<key>Tracks</key><dict>\n',
      '<key>1</key><dict><key>Track ID</key><integer>1</integer><key>Name</key><string>Only</string>',
      '<key>Kind</key><string>MPEG audio file</string><key>Persistent ID</key><string>00000000000000AA</string>',
      '<key>Location</key><string>file:///tmp/only.mp3</string></dict>\n</dict>\n<key>Playlists</key><array>\n',
      '<dict><key>Name</key><string>Library</string><key>Master</key><true/><key>Playlist ID</key><integer>1</integer>',
      '<key>Playlist Persistent ID</key><string>0000000000000001</string><key>All Items</key><true/>',
      '<key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer></dict></array></dict>\n'];
    for (let i = 0; i < depth; ++i) {
      parts.push('<dict><key>Name</key><string>Folder ' + i + '</string><key>Playlist ID</key><integer>' + (i + 2) +
                 '</integer><key>Playlist Persistent ID</key><string>' + id(i) + '</string>' +
                 (i ? '<key>Parent Persistent ID</key><string>' + id(i - 1) + '</string>' : '') +
                 '<key>Folder</key><true/><key>All Items</key><true/></dict>\n');
    }
    parts.push('</array>\n</dict>\n</plist>\n');
    const dir = fs.mkdtempSync(path.join(scratch, 'chain-'));
    const chain = path.join(dir, 'Library.xml');
    fs.writeFileSync(chain, parts.join(''));
    const other = await startServer(dir, chain);
    const deep = await page.context().newPage();
    try {
      await deep.goto(other.address);
      await deep.waitForSelector('body[data-tree-ready]', { timeout: 60000 });
      // In a chain, a folder's level names it: Folder n is at level n + 2, below the library.
      const item = (n) => deep.locator('li[role=treeitem][aria-level="' + (n + 2) + '"]');
      const focused = () => deep.evaluate(() => {
        const li = document.activeElement;
        return [li.querySelector(':scope > .label > .name').textContent, li.getAttribute('aria-level'),
                li.getAttribute('aria-selected')];
      });
      // Every folder is an item of the tree, one level below its folder; only the top one shows.
      assert.equal(await deep.locator('li[role=treeitem]').count(), depth + 1);
      assert.equal(await item(depth - 1).locator(':scope > .label > .name').textContent(), 'Folder ' + (depth - 1));
      assert.equal(await item(0).isVisible(), true);
      assert.equal(await item(1).isVisible(), false);
      assert.deepEqual(await item(depth - 1).evaluate((li) => [li.getAttribute('aria-level'), li.getAttribute('aria-setsize'), li.getAttribute('aria-posinset'), li.hasAttribute('aria-expanded')]),
                       [String(depth + 1), '1', '1', false]);
      // Opened one folder at a time, a folder shows its child and no further.
      await item(0).locator(':scope > .label').click();
      await deep.keyboard.press('ArrowRight');
      assert.equal(await item(1).isVisible(), true);
      assert.equal(await item(2).isVisible(), false);
      await deep.keyboard.press('ArrowRight');
      assert.deepEqual(await focused(), ['Folder 1', '3', 'true']);
      // Opened whole from the top, End reaches the deepest folder, which lists its group.
      await deep.keyboard.press('Home');
      await deep.keyboard.press('Shift+ArrowRight');
      const listed = await deep.evaluate(() => document.body.dataset.listReady || '0');
      await deep.keyboard.press('End');
      assert.deepEqual(await focused(), ['Folder ' + (depth - 1), String(depth + 1), 'true']);
      await deep.waitForFunction((b) => (document.body.dataset.listReady || '0') !== b, listed);
      assert.equal(await item(depth - 1).isVisible(), true);
      assert.equal(await deep.getAttribute('#grid', 'aria-rowcount'), '1');
      // Left goes to its folder, which Up also reaches; closing the top hides them all again.
      await deep.keyboard.press('ArrowLeft');
      assert.deepEqual(await focused(), ['Folder ' + (depth - 2), String(depth), 'true']);
      assert.equal(await parentName(deep), 'Folder ' + (depth - 3));
      await deep.keyboard.press('ArrowDown');
      await deep.keyboard.press('ArrowUp');
      assert.deepEqual(await focused(), ['Folder ' + (depth - 2), String(depth), 'true']);
      await deep.keyboard.press('Home');
      await deep.keyboard.press('Shift+ArrowLeft');
      await deep.keyboard.press('End');
      assert.deepEqual(await focused(), [(await deep.locator('li[role=treeitem]').first().locator(':scope > .label > .name').textContent()), '1', 'true']);
      assert.equal(await deep.locator('li[role=treeitem]:not([hidden])').count(), 1);
    } finally {
      await deep.close();
      await stopServer(other);
    }
  });

  test('without a library the page says so, and how to name one', async () => {
    const empty = fs.mkdtempSync(path.join(scratch, 'empty-'));
    const other = await startServer(empty, path.join(empty, 'missing.xml'));
    const second = await page.context().newPage();
    try {
      await second.goto(other.address);
      await second.waitForSelector('#problem:not([hidden])');
      const text = await second.textContent('#problem');
      assert.match(text, /No library to show: /);
      assert.match(text, /ovbrowse library set PATH/);
      assert.equal(await second.locator('li[role=treeitem]').count(), 0);
    } finally {
      await second.close();
      await stopServer(other);
    }
  });

  test('a rewrite of the library updates the page within 2 s, keeping the selection', async () => {
    await selectAndWait(treeItem('Music'));
    const generation = await page.evaluate(() => document.body.dataset.generation);
    const listedBefore = await page.evaluate(() => document.body.dataset.listReady || '0');
    const text = fs.readFileSync(library, 'utf8').replace('<key>Name</key><string>Mixtapes</string>', '<key>Name</key><string>Mixtapes Renamed</string>');
    const tmp = library + '.new';
    fs.writeFileSync(tmp, text);
    const started = Date.now();
    fs.renameSync(tmp, library);
    await page.waitForFunction((g) => document.body.dataset.generation !== g, generation, { timeout: 2000 });
    await treeItem('Mixtapes Renamed').waitFor({ timeout: 2000 });
    assert.ok(Date.now() - started <= 2000);
    assert.equal(await treeItem('Music').getAttribute('aria-selected'), 'true');
    // The new tree lists the kept group afresh: a row is chosen once that list is there.
    await page.waitForFunction((b) => (document.body.dataset.listReady || '0') !== b, listedBefore, { timeout: 10000 });
    // The main view, for a person to look at: a track with artwork chosen.
    await againOnNewTree(async () => {
      await page.locator('#rows .row', { has: page.locator('[role=gridcell]', { hasText: /^Northern Lights$/ }) }).first().click();
      await page.waitForFunction(() => document.body.dataset.artwork === '1001', null, { timeout: 10000 });
    });
    await page.screenshot({ path: path.join(OUT, 'serve-main-view.png') });
  });
} else {
  test('speed on a large library', async () => {
    const figures = {};
    figures.treeReadyMs = Math.round(performance.now() - server.printedAt);
    figures.treeRenderMs = Number(await page.evaluate(() => document.body.dataset.treeMs));
    const root = page.locator('li[role=treeitem][aria-level="1"]').first();
    const before = await page.evaluate(() => document.body.dataset.listReady || '0');
    const t0 = Date.now();
    await root.locator(':scope > .label').click();
    await page.waitForFunction((b) => (document.body.dataset.listReady || '0') !== b, before);
    figures.groupShownMs = Date.now() - t0;
    figures.groupRows = Number(await page.getAttribute('#grid', 'aria-rowcount')) - 1;
    figures.groupFetchMs = Number(await page.evaluate(() => document.body.dataset.listFetchMs));
    figures.groupDrawMs = Number(await page.evaluate(() => document.body.dataset.listDrawMs));
    // Sorting, where the page has sortable headers: the server's share and the drawing's.
    const sorts = [];
    if (await page.locator('#head [data-col]').count()) {
      for (const col of ['artist', 'name', 'time', 'added']) {
        if (!(await page.locator(`#head [data-col=${col}]`).count())) continue;
        for (const order of ['asc', 'desc']) {
          const b = await page.evaluate(() => document.body.dataset.listReady);
          await page.click(`#head [data-col=${col}]`);
          await page.waitForFunction((x) => document.body.dataset.listReady !== x, b);
          sorts.push({ col, order, ...(await page.evaluate(() => ({
            fetchMs: Number(document.body.dataset.listFetchMs), drawMs: Number(document.body.dataset.listDrawMs),
            clickToDrawnMs: Number(document.body.dataset.sortMs) }))) });
        }
      }
      figures.sorts = sorts;
      // Back to the group's own order for what follows.
      await page.evaluate(() => localStorage.clear());
      const b = await page.evaluate(() => document.body.dataset.listReady);
      await page.reload();
      await page.waitForFunction((x) => document.body.dataset.listReady && document.body.dataset.listReady !== x, b, { timeout: 30000 });
    }
    const keystrokes = [];
    await page.focus('#search');
    for (const ch of 'love') {
      const b = await page.evaluate(() => document.body.dataset.listReady);
      const k0 = Date.now();
      await page.keyboard.type(ch);
      await page.waitForFunction((x) => document.body.dataset.listReady !== x, b);
      keystrokes.push({ roundTripMs: Date.now() - k0, inPageMs: Number(await page.evaluate(() => document.body.dataset.searchMs)) });
    }
    figures.keystrokeMs = keystrokes;
    // The whole list back before scrolling: its drawing is not the scroll's.
    const searched = await page.evaluate(() => document.body.dataset.listReady);
    await page.fill('#search', '');
    await page.waitForFunction((x) => document.body.dataset.listReady !== x, searched);
    await page.waitForTimeout(300);
    await page.evaluate(() => { window.longTasks = []; });
    await page.mouse.move(600, 400);
    for (let i = 0; i < 100; ++i) await page.mouse.wheel(0, 600);
    figures.longTasksWhileScrolling = await page.evaluate(() => window.longTasks.slice());
    // The first sound of a preview, from the double-click on a row.
    if (await page.locator('#play').count()) {
      await page.evaluate(() => { document.getElementById('viewport').scrollTop = 0; });
      await page.waitForTimeout(200);
      const row = page.locator('#rows .row[data-track]').first();
      const p0 = Date.now();
      await row.dblclick();
      await page.waitForFunction(() => { const m = document.getElementById('media'); return m && m.currentTime > 0; }, null, { timeout: 10000 });
      figures.previewSoundRoundTripMs = Date.now() - p0;
      figures.previewPlayingInPageMs = Number(await page.evaluate(() => document.body.dataset.playMs));
      await page.click('#play');
    }
    // The album grid: shown, and scrolled.
    if (await page.locator('#view-albums').count()) {
      const b = await page.evaluate(() => document.body.dataset.albumsReady || '0');
      const a0 = Date.now();
      await page.click('#view-albums');
      await page.waitForFunction((x) => (document.body.dataset.albumsReady || '0') !== x, b, { timeout: 30000 });
      figures.albumsShownMs = Date.now() - a0;
      figures.albumsInPageMs = Number(await page.evaluate(() => document.body.dataset.albumsMs));
      figures.albums = await page.evaluate(() => Number(/^(\d+)/.exec(document.getElementById('summary').textContent)[1]));
      await page.waitForTimeout(300);
      await page.evaluate(() => { window.longTasks = []; });
      const box = await page.locator('#albums').boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      for (let i = 0; i < 100; ++i) await page.mouse.wheel(0, 600);
      figures.longTasksWhileScrollingAlbums = await page.evaluate(() => window.longTasks.slice());
    }
    console.log('speed: ' + JSON.stringify(figures));
  });
}
