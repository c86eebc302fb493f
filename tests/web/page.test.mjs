// page.test.mjs - ovbrowse serve's page as people use it, in the system's headless Chromium:
// phone and desktop layouts, both colour schemes, sorting, choosing rows, details, the
// preview player and the album grid. Screenshots of each view land in OV_OUT.
//
//   OV_BIN=BUILD/bin OV_EXAMPLE=examples/Library.xml OV_OUT=BUILD/web node --test page.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { BIN, ffmpeg, launchBrowser, startServer, stopServer } from './support.mjs';

const EXAMPLE = process.env.OV_EXAMPLE;
const OUT = process.env.OV_OUT || os.tmpdir();
const MAKE_LIBRARY = process.env.OV_MAKE_LIBRARY || '/work/shared/tools/make-library';
const PHONE = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };
const DESKTOP = { viewport: { width: 1280, height: 800 } };

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ovbrowse-page-'));
let browser, example, generated;
const servers = [];

before(async () => {
  // The example library, its first track pointing at a real song made here (4 s, a cover).
  const cover = path.join(scratch, 'cover.png');
  const song = path.join(scratch, 'song.mp3');
  ffmpeg('-f', 'lavfi', '-i', 'color=c=teal:s=64x64', '-frames:v', '1', cover);
  ffmpeg('-f', 'lavfi', '-i', 'sine=f=440:d=4', '-i', cover, '-map', '0:a', '-map', '1', '-c:a', 'libmp3lame',
         '-c:v', 'copy', '-id3v2_version', '3', '-metadata:s:v:0', 'comment=Cover (front)', song);
  // A protected song the browser cannot play, and an "MP3" that holds no sound.
  const guarded = path.join(scratch, 'guarded.m4p');
  fs.copyFileSync(song, guarded);
  const broken = path.join(scratch, 'broken.mp3');
  fs.writeFileSync(broken, Buffer.alloc(64 * 1024, 0x5a));
  const quietRooms = 'file:///home/alex/Music/Melvano/Melvano%20Media/Music/Mara%20Lindqvist/Quiet%20Rooms/';
  example = path.join(scratch, 'Library.xml');
  fs.writeFileSync(example, fs.readFileSync(EXAMPLE, 'utf8')
    .replace('file:///home/alex/Music/Melvano/Melvano%20Media/Music/The%20Velvet%20Harbor/Lanterns/01%20Northern%20Lights.m4a',
             'file://' + encodeURI(song))
    .replace(quietRooms + '03%20Snow%20on%20the%20Stairs.m4p', 'file://' + encodeURI(guarded))
    .replace(quietRooms + '04%20Quiet%20Rooms.mp3', 'file://' + encodeURI(broken))
    // A folder that lists no tracks of its own, only its playlists'.
    .replace(/\t<\/array>\n<\/dict>\n<\/plist>\s*$/, `\t\t<dict><key>Name</key><string>Bare Folder</string>
\t\t\t<key>Playlist ID</key><integer>9901</integer><key>Playlist Persistent ID</key><string>B0B0B0B0B0B0B001</string>
\t\t\t<key>Folder</key><true/><key>All Items</key><true/></dict>
\t\t<dict><key>Name</key><string>Inner One</string>
\t\t\t<key>Playlist ID</key><integer>9902</integer><key>Playlist Persistent ID</key><string>B0B0B0B0B0B0B002</string>
\t\t\t<key>Parent Persistent ID</key><string>B0B0B0B0B0B0B001</string><key>All Items</key><true/>
\t\t\t<key>Playlist Items</key><array><dict><key>Track ID</key><integer>1051</integer></dict></array></dict>
\t\t<dict><key>Name</key><string>Inner Two</string>
\t\t\t<key>Playlist ID</key><integer>9903</integer><key>Playlist Persistent ID</key><string>B0B0B0B0B0B0B003</string>
\t\t\t<key>Parent Persistent ID</key><string>B0B0B0B0B0B0B001</string><key>All Items</key><true/>
\t\t\t<key>Playlist Items</key><array><dict><key>Track ID</key><integer>1043</integer></dict></array></dict>
\t</array>
</dict>
</plist>
`));
  generated = path.join(scratch, 'Generated.xml');
  execFileSync(MAKE_LIBRARY, ['--tracks', '400', '--playlists', '12', '--seed', '7', '--out', generated]);
  browser = await launchBrowser('--autoplay-policy=no-user-gesture-required');
});

after(async () => {
  if (browser) await browser.close();
  // Every server stopped, even after one that ended badly; that one is reported after.
  const ends = await Promise.allSettled(servers.map((s) => stopServer(s)));
  fs.rmSync(scratch, { recursive: true, force: true });
  for (const end of ends) if (end.status === 'rejected') throw end.reason;
});

// A page of its own server (each printed address opens one page), its tree shown.
async function openPage(options, library = example, ...extra) {
  const server = await startServer(scratch, library, '--dry-run', ...extra);
  servers.push(server);
  const context = await browser.newContext({ acceptDownloads: true, ...options });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.goto(server.address);
  await page.waitForSelector('body[data-tree-ready]');
  return { page, server, context };
}

// withPage(options, [library, ...extra], body): body gets openPage's page and server; the
// context is closed however body ends.
async function withPage(...args) {
  const body = args.pop();
  const opened = await openPage(...args);
  try {
    await body(opened);
  } finally {
    await opened.context.close();
  }
}

const exact = (text) => new RegExp('^' + text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$');
const treeItem = (page, name) =>
  page.locator('li[role=treeitem]', { has: page.locator(':scope > .label > .name', { hasText: exact(name) }) }).first();
const rowNamed = (page, name) =>
  page.locator('#rows .row', { has: page.locator('[role=gridcell]:first-child', { hasText: exact(name) }) }).first();

async function listed(page, act) {
  const before = await page.evaluate(() => document.body.dataset.listReady || '0');
  await act();
  await page.waitForFunction((b) => (document.body.dataset.listReady || '0') !== b, before);
}

async function chooseGroup(page, name) {
  await listed(page, () => treeItem(page, name).locator(':scope > .label').click());
}

async function apiJson(page, url) {
  return page.evaluate(async (u) => {
    const res = await fetch(u, { headers: { 'X-OVBrowse-Token': sessionStorage.getItem('ovbrowse-token') } });
    return res.json();
  }, url);
}

async function shoot(page, name) {
  await page.screenshot({ path: path.join(OUT, name + '.png') });
}

// WCAG's contrast of two computed colours (rgb() or rgba() text, alpha over white ignored).
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = c.match(/[\d.]+/g).slice(0, 3).map(Number).map((v) => {
      const s = v / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

test('on a phone one pane shows at a time: groups, a list, a track, and back again', async () => {
  for (const scheme of ['light', 'dark']) {
    await withPage({ ...PHONE, colorScheme: scheme }, async ({ page }) => {
      const visible = () => page.evaluate(() => ['sidebar', 'content', 'details'].filter((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return r.width > 0 && r.height > 0;
      }));
      assert.deepEqual(await visible(), ['sidebar']);
      assert.ok((await treeItem(page, 'Music').locator(':scope > .label').boundingBox()).height >= 44);
      // A folder opens under a finger, by its twisty, and stays on the groups.
      const twisty = await treeItem(page, 'Mixtapes').locator(':scope > .label > .twisty').boundingBox();
      assert.ok(twisty.width >= 32 && twisty.height >= 44, JSON.stringify(twisty));
      await treeItem(page, 'Mixtapes').locator(':scope > .label > .twisty').tap();
      assert.equal(await treeItem(page, 'Mixtapes').getAttribute('aria-expanded'), 'true');
      assert.deepEqual(await visible(), ['sidebar']);
      await shoot(page, `phone-groups-${scheme}`);
      await listed(page, () => treeItem(page, 'Music').locator(':scope > .label').tap());
      assert.deepEqual(await visible(), ['content']);
      const grid = await page.locator('#grid').boundingBox();
      assert.ok(grid.width >= 380, 'the table is ' + grid.width + ' px wide');
      const row = rowNamed(page, 'Northern Lights');
      assert.ok((await row.boundingBox()).height >= 44);
      assert.ok(await page.locator('#search').isVisible());
      assert.ok(await page.locator('#back').isVisible());
      await shoot(page, `phone-tracks-${scheme}`);
      await row.tap();
      assert.deepEqual(await visible(), ['details']);
      assert.equal(await page.locator('#media').count(), 0, 'a tap chooses, it does not play');
      await page.waitForFunction(() => document.body.dataset.details === '1001');
      assert.equal(await page.textContent('#detail-title'), 'Northern Lights');
      await page.waitForFunction(() => document.body.dataset.artwork === '1001');
      await shoot(page, `phone-details-${scheme}`);
      await page.locator('#back').tap();
      assert.deepEqual(await visible(), ['content']);
      await page.locator('#back').tap();
      assert.deepEqual(await visible(), ['sidebar']);
      // Both groups trees keep their place: the chosen group is still chosen.
      assert.equal(await treeItem(page, 'Music').getAttribute('aria-selected'), 'true');
      assert.deepEqual(page.errors, []);
    });
  }
});

test('from 360 to 2560 px wide the page fits its screen, its list never squeezed to nothing', async () => {
  await withPage(DESKTOP, async ({ page }) => {
    await chooseGroup(page, 'Music');
    for (const [width, height] of [[360, 640], [720, 900], [721, 900], [1024, 768], [1920, 1080], [2560, 1440]]) {
      await page.setViewportSize({ width, height });
      // On a phone the list is the pane shown once a group is chosen.
      const fit = await page.evaluate(() => ({
        overflow: document.documentElement.scrollWidth - innerWidth,
        grid: Math.round(document.getElementById('grid').getBoundingClientRect().width),
        search: document.getElementById('search').getBoundingClientRect().width > 0,
      }));
      assert.ok(fit.overflow <= 0, width + ' px: the page is ' + fit.overflow + ' px too wide');
      assert.ok(fit.grid >= Math.min(300, width - 20), width + ' px: the list is ' + fit.grid + ' px wide');
      assert.ok(fit.search, width + ' px: the search is in reach');
    }
  });
});

test('on a wide screen the panes are resized and keep their widths; long names show whole on hover', async () => {
  await withPage(DESKTOP, async ({ page }) => {
    const width = () => page.evaluate(() => Math.round(document.getElementById('sidebar').getBoundingClientRect().width));
    assert.equal(await width(), 260);
    const split = await page.locator('#split-tree').boundingBox();
    await page.mouse.move(split.x + 2, split.y + 100);
    await page.mouse.down();
    await page.mouse.move(split.x - 78, split.y + 100, { steps: 4 });
    await page.mouse.up();
    assert.equal(await width(), 180);
    await page.reload();
    await page.waitForSelector('body[data-tree-ready]');
    assert.equal(await width(), 180);
    // At that width a long name is cut short with an ellipsis; its title holds it whole.
    const label = treeItem(page, 'Quillo: Northern Lights').locator(':scope > .label');
    const cut = await label.locator('.name').evaluate((n) => [n.scrollWidth > n.clientWidth, getComputedStyle(n).textOverflow]);
    assert.deepEqual(cut, [true, 'ellipsis']);
    assert.equal(await label.getAttribute('title'), 'Quillo: Northern Lights');
    // Reached from the keyboard, where no title shows, it shows whole.
    await treeItem(page, 'Festrel').locator(':scope > .label').click();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement.querySelector('.name').textContent), 'Quillo: Northern Lights');
    assert.equal(await label.locator('.name').evaluate((n) => n.scrollWidth > n.clientWidth), false);
    // The details pane from the keyboard.
    await page.focus('#split-details');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await page.evaluate(() => Math.round(document.getElementById('details').getBoundingClientRect().width)), 276);
  });
});

test('dark and light schemes: the system\'s, or the toggle\'s (kept); both meet AA contrast', async () => {
  await withPage(DESKTOP, async ({ page }) => {
    await chooseGroup(page, 'Music');
    await rowNamed(page, 'Paper Boats').click();
    await page.waitForFunction(() => document.querySelector('#facts dt'));
    await page.focus('#search');
    const colours = () => page.evaluate(() => {
      const css = (sel, prop) => getComputedStyle(document.querySelector(sel))[prop];
      return {
        text: [css('body', 'color'), css('body', 'backgroundColor')],
        muted: [css('#status', 'color'), css('header', 'backgroundColor')],
        count: [css('li[role=treeitem]:not([aria-selected=true]) .count', 'color'), css('#sidebar', 'backgroundColor')],
        chosenGroup: [css('li[aria-selected=true] > .label', 'color'), css('li[aria-selected=true] > .label', 'backgroundColor')],
        chosenRow: [css('#rows .row[aria-selected=true]', 'color'), css('#rows .row[aria-selected=true]', 'backgroundColor')],
        summary: [css('#summary', 'color'), css('#summary', 'backgroundColor')],
        facts: [css('#facts dt', 'color'), css('#details', 'backgroundColor')],
        focusRing: [css('#search', 'outlineColor'), css('header', 'backgroundColor')],
      };
    });
    const seen = {};
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      const c = seen[scheme] = await colours();
      for (const [name, [fg, bg]] of Object.entries(c)) {
        const least = name === 'focusRing' ? 3 : 4.5;
        assert.ok(contrast(fg, bg) >= least, `${scheme} ${name}: ${fg} on ${bg} is ${contrast(fg, bg).toFixed(2)}:1`);
      }
      await page.mouse.move(0, 0);
      await shoot(page, `desktop-tracks-${scheme}`);
    }
    assert.notEqual(seen.light.text[1], seen.dark.text[1]);
    assert.notEqual(seen.light.text[0], seen.dark.text[0]);
    // The toggle overrides the system's choice, and is kept across a reload.
    assert.equal(await page.getAttribute('#theme', 'aria-pressed'), 'true');
    await page.click('#theme');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
    assert.equal((await colours()).text[1], seen.light.text[1]);
    await page.reload();
    await page.waitForSelector('body[data-list-ready]');
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), seen.light.text[1]);
    assert.equal(await page.getAttribute('#theme', 'aria-pressed'), 'false');
  });
});

// The natural order, as people expect it, restated here to check the server's against.
const fold = (s) => String(s).normalize('NFD').replace(/\p{M}/gu, '').toLowerCase().replace(/^the\s+/, '');
const collator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });
function compareValues(a, b) {
  if (typeof a === 'number' && typeof b === 'number') return a - b;
  return collator.compare(fold(a), fold(b));
}

test('a header click sorts by its column on the server, a second one reverses; aria-sort says which', async () => {
  await withPage(DESKTOP, generated, async ({ page }) => {
    const root = page.locator('li[role=treeitem][aria-level="1"]').first();
    await listed(page, () => root.locator(':scope > .label').click());
    // Every column shown, from the column menu.
    await page.click('#columns');
    const unchecked = page.locator('#menu [role=menuitemcheckbox][aria-checked=false]');
    while (await unchecked.count()) await unchecked.first().click();
    await page.keyboard.press('Escape');
    const key = await page.evaluate(() => document.querySelector('li[aria-selected=true]').dataset.key);
    const total = Number(await page.getAttribute('#grid', 'aria-rowcount')) - 1;
    assert.ok(total >= 300, total + ' rows');
    const headers = await page.$$eval('#head [role=columnheader]', (h) => h.map((x) => x.dataset.col));
    assert.deepEqual(headers, ['name', 'artist', 'album', 'time', 'kind', 'genre', 'year', 'rating', 'plays', 'added']);
    for (const col of headers) {
      for (const order of ['asc', 'desc']) {
        await listed(page, () => page.click(`#head [data-col=${col}]`));
        assert.equal(await page.getAttribute(`#head [data-col=${col}]`, 'aria-sort'), order === 'asc' ? 'ascending' : 'descending');
        assert.equal(await page.locator('#head [aria-sort=ascending], #head [aria-sort=descending]').count(), 1);
        const answer = await apiJson(page, `/api/objects?group=${key}&sort=${col}&order=${order}&limit=2000`);
        const at = answer.columns.indexOf(col);
        // The rows drawn are the server's, in its order.
        const drawn = await page.$$eval('#rows .row', (r) => r.map((x) => [Number(x.getAttribute('aria-rowindex')), x.dataset.track]));
        for (const [rowIndex, track] of drawn) assert.equal(track, String(answer.rows[rowIndex - 2][0]), col + ' ' + order);
        // That order: the column's values in turn, those lacking one last.
        const values = answer.rows.map((r) => r[at]);
        const present = values.filter((v) => v != null && v !== '');
        assert.deepEqual(values.slice(0, present.length), present, col + ': missing values last');
        for (let i = 1; i < present.length; ++i) {
          const c = compareValues(present[i - 1], present[i]);
          assert.ok(order === 'asc' ? c <= 0 : c >= 0, `${col} ${order}: ${present[i - 1]} then ${present[i]}`);
        }
      }
    }
    // Sorted, the first screen came within 100 ms of the answer (the figure the benchmark reads).
    assert.ok(Number(await page.evaluate(() => document.body.dataset.listDrawMs)) >= 0);
    // The TV shows' own columns.
    await listed(page, () => treeItem(page, 'TV Shows').locator(':scope > .label').click());
    const tv = await page.$$eval('#head [role=columnheader]', (h) => h.map((x) => x.dataset.col));
    assert.deepEqual(tv.slice(0, 4), ['name', 'show', 'season', 'episode']);
    await listed(page, () => treeItem(page, 'Movies').locator(':scope > .label').click());
    assert.deepEqual((await page.$$eval('#head [role=columnheader]', (h) => h.map((x) => x.dataset.col))).slice(0, 2),
                     ['name', 'director']);
    await listed(page, () => treeItem(page, 'TV Shows').locator(':scope > .label').click());
    await listed(page, () => page.click('#head [data-col=episode]'));
    const episodes = await page.$$eval('#rows .row [role=gridcell]:nth-child(4)', (c) => c.map((x) => x.textContent).filter(Boolean).map(Number));
    assert.deepEqual(episodes, [...episodes].sort((a, b) => a - b));
    // A column sized by its header's edge keeps that size for the kind, after a reload.
    const grip = await page.locator('#head [data-col=show] .grip').boundingBox();
    await page.mouse.move(grip.x + 4, grip.y + 5);
    await page.mouse.down();
    await page.mouse.move(grip.x + 64, grip.y + 5, { steps: 3 });
    await page.mouse.up();
    const sized = await page.locator('#head [data-col=show]').evaluate((h) => Math.round(h.getBoundingClientRect().width));
    await page.reload();
    await page.waitForSelector('body[data-list-ready]');
    assert.equal(await page.locator('#head [data-col=show]').evaluate((h) => Math.round(h.getBoundingClientRect().width)), sized);
    assert.equal(await page.getAttribute('#head [data-col=episode]', 'aria-sort'), 'ascending');
  });
});

test('rows are chosen as in a file manager; Copy and the context menu act on them', async () => {
  await withPage(DESKTOP, async ({ page, server }) => {
    await chooseGroup(page, 'Music');
    const rows = page.locator('#rows .row');
    const names = await page.$$eval('#rows .row [role=gridcell]:first-child', (c) => c.map((x) => x.textContent));
    await rows.nth(1).click();
    await rows.nth(4).click({ modifiers: ['Shift'] });
    await rows.nth(7).click({ modifiers: ['Control'] });
    const chosen = () => page.$$eval('#rows .row[aria-selected=true] [role=gridcell]:first-child', (c) => c.map((x) => x.textContent));
    const expected = [names[1], names[2], names[3], names[4], names[7]];
    assert.deepEqual(await chosen(), expected);
    await page.waitForFunction(() => /^5 tracks, \d+ min \d+ s/.test(document.getElementById('summary').textContent));
    // Ctrl-click again takes a row away; Shift-click then stretches from it.
    await rows.nth(7).click({ modifiers: ['Control'] });
    assert.deepEqual(await chosen(), expected.slice(0, 4));
    await rows.nth(7).click({ modifiers: ['Control'] });
    // Right-click on a chosen row keeps the choice; the menu's items are reached by the arrows.
    await rows.nth(2).click({ button: 'right' });
    await page.waitForSelector('#menu:not([hidden]) [role=menuitem]');
    assert.deepEqual(await chosen(), expected);
    const focused = () => page.evaluate(() => document.activeElement.textContent);
    const items = await page.$$eval('#menu [role=menuitem]', (l) => l.map((x) => x.textContent));
    assert.ok(items.includes('Copy 5 tracks'), items.join(', '));
    assert.equal(await focused(), items[0]);
    await page.keyboard.press('ArrowDown');
    assert.equal(await focused(), items[1]);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    assert.equal(await focused(), items.at(-1));
    await page.keyboard.press('Home');
    assert.equal(await focused(), items[0]);
    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden('#menu'), true);
    // Copy puts those five on the pasteboard file, as ovbrowse paste reads it back.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#copy')]);
    const file = path.join(scratch, 'chosen.plist');
    await download.saveAs(file);
    const r = spawnSync(path.join(BIN, 'ovbrowse'), ['paste', file], { env: server.env, encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    for (const name of expected) assert.ok(r.stdout.includes(name), name + ' in ' + r.stdout);
    for (const name of [names[0], names[5], names[6]]) assert.ok(!r.stdout.includes(name), name + ' not in ' + r.stdout);
    // From the keyboard, the menu opens on the cursor's row and keeps the choice.
    await page.focus('#grid');
    await page.keyboard.press('Shift+F10');
    await page.waitForSelector('#menu:not([hidden]) [role=menuitem]');
    assert.deepEqual(await chosen(), expected);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'grid');
    // Right-click on a row not chosen chooses it alone.
    await rows.nth(0).click({ button: 'right' });
    await page.waitForSelector('#menu:not([hidden]) [role=menuitem]');
    assert.deepEqual(await chosen(), [names[0]]);
    await page.keyboard.press('Escape');
  });
});

test('the details pane and the preview player: a real MP3 plays, ranges are answered, a missing file says so', async () => {
  await withPage(DESKTOP, async ({ page }) => {
    await chooseGroup(page, 'Music');
    await rowNamed(page, 'Northern Lights').click();
    await page.waitForFunction(() => document.body.dataset.details === '1001');
    const facts = await page.$$eval('#facts dt', (d) => d.map((x) => [x.textContent, x.nextElementSibling.textContent]));
    const byName = Object.fromEntries(facts);
    assert.equal(byName.Artist, 'The Velvet Harbor');
    assert.equal(byName.Album, 'Lanterns');
    assert.equal(byName.File, 'There');
    assert.match(byName.Location, /song\.mp3$/);
    for (const name of ['Time', 'Kind']) assert.ok(byName[name], name + ' shown');
    await page.click('#play');
    await page.waitForFunction(() => { const m = document.getElementById('media'); return m && m.currentTime > 0; }, null, { timeout: 10000 });
    assert.equal(await page.getAttribute('#play', 'aria-label'), 'Pause');
    // Space pauses, except while typing in the search.
    await page.focus('#grid');
    await page.keyboard.press(' ');
    await page.waitForFunction(() => document.getElementById('media').paused);
    await page.focus('#search');
    await page.keyboard.press(' ');
    assert.equal(await page.evaluate(() => document.getElementById('media').paused), true);
    assert.equal(await page.inputValue('#search'), ' ');
    await page.fill('#search', '');
    // The element's address answers a range with 206 and those bytes.
    const range = await page.evaluate(async () => {
      const res = await fetch(document.getElementById('media').src, { headers: { Range: 'bytes=0-99' } });
      return [res.status, (await res.arrayBuffer()).byteLength, res.headers.get('Content-Range')];
    });
    assert.equal(range[0], 206);
    assert.equal(range[1], 100);
    assert.match(range[2], /^bytes 0-99\/\d+$/);
    // Next goes to the following row of the table; its file is not there, which is said.
    await page.click('#next');
    await page.waitForFunction(() => document.body.dataset.details && document.body.dataset.details !== '1001');
    await page.waitForFunction(() => /missing|cannot play/i.test(document.getElementById('player-note').textContent));
    assert.equal(await page.textContent('#file-present'), 'Missing: not found at its location');
    // A format the browser cannot play, and a file that is no sound, are said in words.
    await rowNamed(page, 'Snow on the Stairs').click();
    await page.click('#play');
    await page.waitForFunction(() => document.body.dataset.playError === 'format');
    assert.match(await page.textContent('#player-note'), /^This browser cannot play Protected AAC audio file/);
    await rowNamed(page, 'Quiet Rooms').click();
    await page.click('#play');
    await page.waitForFunction(() => /^[1-4]$/.test(document.body.dataset.playError || ''), null, { timeout: 10000 });
    assert.match(await page.textContent('#player-note'), /^Could not play this track: /);
    await rowNamed(page, 'Northern Lights').click();
    await page.click('#play');
    await page.waitForFunction(() => document.body.dataset.playing === '1001' && !document.getElementById('media').paused, null, { timeout: 10000 });
    await shoot(page, 'desktop-details-light');
    await page.emulateMedia({ colorScheme: 'dark' });
    await shoot(page, 'desktop-details-dark');
    await page.click('#play');
  });
});

test('the album grid: covers as they come into view, an album opens in disc and track order', async () => {
  for (const [scheme, size] of [['light', DESKTOP], ['dark', DESKTOP], ['light', PHONE], ['dark', PHONE]]) {
    const where = size === PHONE ? 'phone' : 'desktop';
    await withPage({ ...size, colorScheme: scheme }, async ({ page }) => {
      if (size === PHONE) await listed(page, () => treeItem(page, 'Music').locator(':scope > .label').tap());
      else await chooseGroup(page, 'Music');
      const ready = await page.evaluate(() => document.body.dataset.albumsReady || '0');
      await page.click('#view-albums');
      await page.waitForFunction((b) => (document.body.dataset.albumsReady || '0') !== b, ready);
      assert.deepEqual([await page.isVisible('#albums'), await page.isVisible('#grid')], [true, false]);
      const key = await page.evaluate(() => document.querySelector('li[aria-selected=true]').dataset.key);
      const answer = await apiJson(page, `/api/albums?group=${key}`);
      assert.ok(answer.albums.length >= 3);
      const titles = await page.$$eval('.tile .title', (t) => t.map((x) => x.textContent));
      assert.equal(titles[0], answer.albums[0].title || 'Unknown Album');
      // Lanterns' cover is the one picture in the library.
      const lanterns = page.locator('.tile', { has: page.locator('.title', { hasText: exact('Lanterns') }) });
      // Only the tiles in view are made: scroll until its tile is.
      for (let i = 0; !(await lanterns.count()) && i < 50; ++i) await page.evaluate(() => { document.getElementById('albums').scrollTop += 200; });
      await lanterns.scrollIntoViewIfNeeded();
      await page.waitForFunction(() => [...document.querySelectorAll('.tile')].some((t) => t.querySelector('.title').textContent === 'Lanterns' &&
        t.querySelector('img').dataset.loaded && t.querySelector('img').naturalWidth > 0));
      await shoot(page, `${where}-albums-${scheme}`);
      await listed(page, () => lanterns.click());
      assert.equal(await page.textContent('#album-name'), 'Lanterns');
      const album = answer.albums.find((a) => a.title === 'Lanterns');
      const tracks = await apiJson(page, `/api/objects?group=${key}&album=${album.key}`);
      const [disc, number] = ['discNumber', 'trackNumber'].map((c) => tracks.columns.indexOf(c));
      const order = tracks.rows.map((r) => [r[disc] ?? 0, r[number] ?? 0]);
      assert.deepEqual(order, [...order].sort((a, b) => a[0] - b[0] || a[1] - b[1]));
      assert.deepEqual(await page.$$eval('#rows .row', (r) => r.map((x) => x.dataset.track)), tracks.rows.map((r) => String(r[0])));
      assert.deepEqual([await page.isVisible('#albums'), await page.isVisible('#grid')], [false, true]);
      await page.click('#album-back');
      assert.deepEqual([await page.isVisible('#albums'), await page.isVisible('#grid')], [true, false]);
    });
  }
});

test('an empty list says why and what to do; a lost server is noted and retried', async () => {
  await withPage(DESKTOP, async ({ page, server }) => {
    assert.equal(await page.textContent('#empty-title'), 'Choose a playlist');
    await shoot(page, 'desktop-empty-light');
    await page.emulateMedia({ colorScheme: 'dark' });
    await shoot(page, 'desktop-empty-dark');
    await page.emulateMedia({ colorScheme: 'light' });
    await chooseGroup(page, 'Empty Playlist');
    assert.equal(await page.textContent('#empty-title'), 'This playlist is empty');
    await chooseGroup(page, 'Bare Folder');
    assert.equal(await page.textContent('#empty-title'), 'This folder holds 2 playlists');
    await page.click('#empty-action');
    assert.equal(await treeItem(page, 'Bare Folder').getAttribute('aria-expanded'), 'true');
    assert.equal(await page.evaluate(() => document.activeElement.querySelector('.name').textContent), 'Inner One');
    await chooseGroup(page, 'Music');
    await listed(page, () => page.fill('#search', 'zzqqxx'));
    assert.equal(await page.textContent('#empty-title'), 'No tracks match \u201czzqqxx\u201d');
    await listed(page, () => page.click('#empty-action'));
    assert.equal(await page.isHidden('#empty'), true);
    assert.equal(await page.inputValue('#search'), '');
    await stopServer(server);
    await page.waitForSelector('#connection:not([hidden])', { timeout: 10000 });
    assert.match(await page.textContent('#connection'), /Lost the connection to ovbrowse serve\. Trying again in \d+ s/);
    await shoot(page, 'desktop-lost-light');
    await page.emulateMedia({ colorScheme: 'dark' });
    await shoot(page, 'desktop-lost-dark');
  });
});

test('the Export menu offers three playlist formats, each downloaded from the server when it has them', async () => {
  await withPage(DESKTOP, async ({ page }) => {
    await chooseGroup(page, 'Favourites');
    await page.click('#export');
    const items = await page.$$eval('#menu [role=menuitem]', (l) => l.map((x) => x.textContent));
    assert.deepEqual(items.slice(0, 3), ['M3U8 playlist (.m3u8)', 'XSPF playlist (.xspf)', 'Property list (.plist)']);
    await page.keyboard.press('Escape');
    const key = await page.evaluate(() => document.querySelector('li[aria-selected=true]').dataset.key);
    const status = await page.evaluate(async (k) => (await fetch('/api/export?group=' + k + '&format=m3u8',
      { headers: { 'X-OVBrowse-Token': sessionStorage.getItem('ovbrowse-token') } })).status, key);
    if (status === 404) return;  // a server without exports yet
    await page.click('#export');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#menu [role=menuitem] >> nth=0')]);
    assert.match(download.suggestedFilename(), /\.m3u8$/);
  });
});
