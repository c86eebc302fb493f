// ovbrowse serve: the page. Every library text is put into the page as text
// (textContent), never as markup.
'use strict';

// The page's token: given once, with the page that the address's one-time token was
// traded for, then kept in this tab's storage (which no other origin or port can read)
// for reloads. It leaves the page only in the header of its own requests.
const TOKEN_KEY = 'ovbrowse-token';
const token = (() => {
  const meta = document.querySelector('meta[name="ovbrowse-token"]');
  const given = meta ? meta.content : '';
  if (meta) meta.remove();
  if (given) sessionStorage.setItem(TOKEN_KEY, given);
  if (location.search) history.replaceState(null, '', '/');
  return given || sessionStorage.getItem(TOKEN_KEY) || '';
})();
const ROW_HEIGHT = 22;
const PAGE_ROWS = 200;

const $ = (id) => document.getElementById(id);
const treeEl = $('tree'), rowsEl = $('rows'), viewport = $('viewport'), grid = $('grid');
const searchEl = $('search'), statusEl = $('status'), problemEl = $('problem'), menuEl = $('menu');
const messageEl = $('message');

const state = {
  tree: null,          // the last /api/tree answer
  groups: new Map(),   // key -> node
  selectedKey: null,
  selectedId: null,    // kept across trees: the group's persistent ID
  query: '',
  total: 0,
  pages: new Map(),    // page number -> rows (or a pending promise)
  listToken: 0,        // bumps when the list shown changes
  selectedRows: new Set(),
};

async function api(path, params, method) {
  const query = new URLSearchParams(params || {});
  const init = { method: method || 'GET', headers: { 'X-OVBrowse-Token': token }, credentials: 'omit' };
  let url = path;
  if (init.method === 'POST') init.body = query;
  else if ([...query].length) url += '?' + query;
  const res = await fetch(url, init);
  return res;
}

// An error answer's message: its JSON error, else its status.
async function errorText(res) {
  try { return (await res.json()).error || res.statusText; } catch { return res.status + ' ' + res.statusText; }
}

async function apiJson(path, params, method) {
  const res = await api(path, params, method);
  const body = await res.json();
  if (!res.ok) throw new Error(body.error || res.statusText);
  return body;
}

function setStatus(text) { statusEl.textContent = text; }

// What an action did, shown for a while over the page: the header keeps the list's count.
const MESSAGE_MS = 6000;
let messageTimer = 0;
function showMessage(text) {
  messageEl.textContent = text;
  messageEl.hidden = false;
  clearTimeout(messageTimer);
  messageTimer = setTimeout(() => { messageEl.hidden = true; }, MESSAGE_MS);
}

// ---- the tree ----

// Pictures come with the token header, as blobs: an <img> address would need the token
// in it. One fetch per picture, shared by every row that shows it.
const blobs = new Map();  // path -> Promise of a blob: address, or null
function blobAddress(path) {
  if (!blobs.has(path)) {
    blobs.set(path, api(path).then(async (res) => (res.ok ? URL.createObjectURL(await res.blob()) : null),
                                   () => null));
  }
  return blobs.get(path);
}

function iconImage(name) {
  const img = document.createElement('img');
  img.alt = '';
  img.style.visibility = 'hidden';
  if (name && /^[A-Za-z0-9_]+$/.test(name)) {
    img.dataset.icon = name;
    const dense = (window.devicePixelRatio || 1) > 1;
    blobAddress('/icons/' + name + (dense ? '@2x' : '') + '.png').then((address) => {
      if (!address) return;
      img.addEventListener('load', () => { img.style.visibility = ''; }, { once: true });
      img.src = address;
    });
  }
  return img;
}

function makeItem(node, level) {
  state.groups.set(node.key, node);
  const li = document.createElement('li');
  li.setAttribute('role', 'treeitem');
  li.setAttribute('aria-level', String(level));
  li.setAttribute('aria-selected', 'false');
  li.tabIndex = -1;
  li.dataset.key = node.key;
  const label = document.createElement('div');
  label.className = 'label';
  const twisty = document.createElement('span');
  twisty.className = 'twisty';
  label.append(twisty, iconImage(node.icon));
  const name = document.createElement('span');
  name.className = 'name';
  name.textContent = node.name == null ? '' : node.name;
  const count = document.createElement('span');
  count.className = 'count';
  count.textContent = node.count ? String(node.count) : '';
  label.append(name, count);
  li.append(label);
  return li;
}

// With a stack of its own, not recursion: a chain of folders thousands deep must not
// exhaust the script's stack. Groups are made in the same order as a recursive walk
// (a group, then each child's whole subtree), so the first place of a repeated group
// stays the one found first.
function buildNode(top, topLevel) {
  let made = null;
  const stack = [{ node: top, level: topLevel, into: null }];
  while (stack.length) {
    const { node, level, into } = stack.pop();
    const li = makeItem(node, level);
    if (into) into.append(li);
    else made = li;
    if (node.children && node.children.length) {
      li.setAttribute('aria-expanded', level === 1 ? 'true' : 'false');
      li.querySelector('.twisty').textContent = '\u25b8';
      const ul = document.createElement('ul');
      ul.setAttribute('role', 'group');
      li.append(ul);
      for (let i = node.children.length - 1; i >= 0; i--)
        stack.push({ node: node.children[i], level: level + 1, into: ul });
    }
  }
  return made;
}

function renderTree(tree) {
  const started = performance.now();
  state.tree = tree;
  state.groups.clear();
  treeEl.replaceChildren();
  problemEl.hidden = true;
  if (tree.error && !tree.root) {
    problemEl.hidden = false;
    problemEl.textContent = 'No library to show: ' + tree.error +
      '\nTo fix it, name the library file and start again:\n    ovbrowse library set PATH\n(or start ovbrowse serve --library PATH).';
  }
  for (const top of [tree.root, tree.movies]) if (top) treeEl.append(buildNode(top, 1));
  document.body.dataset.generation = String(tree.generation);
  // Built and laid out: the tree's figure for the benchmarks.
  treeEl.getBoundingClientRect();
  document.body.dataset.treeMs = String(Math.round(performance.now() - started));
}

function visibleItems() {
  return [...treeEl.querySelectorAll('li[role=treeitem]')].filter((li) => {
    for (let p = li.parentElement.closest('li[role=treeitem]'); p; p = p.parentElement.closest('li[role=treeitem]'))
      if (p.getAttribute('aria-expanded') === 'false') return false;
    return true;
  });
}

function focusItem(li) {
  for (const other of treeEl.querySelectorAll('li[tabindex="0"]')) other.tabIndex = -1;
  li.tabIndex = 0;
  li.focus();
}

function selectGroup(key, { keepQuery } = {}) {
  const node = state.groups.get(key);
  if (!node) return;
  for (const li of treeEl.querySelectorAll('li[aria-selected=true]')) li.setAttribute('aria-selected', 'false');
  const li = treeEl.querySelector('li[data-key="' + CSS.escape(key) + '"]');
  if (li) { li.setAttribute('aria-selected', 'true'); }
  state.selectedKey = key;
  state.selectedId = node.id;
  if (!keepQuery) { state.query = ''; searchEl.value = ''; }
  searchEl.disabled = false;
  $('copy').disabled = false;
  $('export').disabled = false;
  loadList();
}

function toggle(li, open) {
  if (!li.hasAttribute('aria-expanded')) return false;
  li.setAttribute('aria-expanded', open ? 'true' : 'false');
  return true;
}

treeEl.addEventListener('click', (e) => {
  const li = e.target.closest('li[role=treeitem]');
  if (!li) return;
  if (e.target.classList.contains('twisty')) toggle(li, li.getAttribute('aria-expanded') === 'false');
  focusItem(li);
  selectGroup(li.dataset.key);
});

treeEl.addEventListener('keydown', (e) => {
  const li = e.target.closest('li[role=treeitem]');
  if (!li) return;
  const items = visibleItems();
  const i = items.indexOf(li);
  let next = null;
  switch (e.key) {
    case 'ArrowDown': next = items[i + 1]; break;
    case 'ArrowUp': next = items[i - 1]; break;
    case 'Home': next = items[0]; break;
    case 'End': next = items[items.length - 1]; break;
    case 'ArrowRight':
      if (li.getAttribute('aria-expanded') === 'false') toggle(li, true);
      else if (li.getAttribute('aria-expanded') === 'true') next = li.querySelector('li[role=treeitem]');
      break;
    case 'ArrowLeft':
      if (li.getAttribute('aria-expanded') === 'true') toggle(li, false);
      else next = li.parentElement.closest('li[role=treeitem]');
      break;
    case 'Enter': case ' ': selectGroup(li.dataset.key); break;
    default: return;
  }
  e.preventDefault();
  if (next) { focusItem(next); selectGroup(next.dataset.key); }
});

// ---- the table: only the rows in view exist, fetched a page at a time ----

function formatTime(seconds) {
  if (seconds == null) return '';
  const s = Math.round(seconds);
  return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
}

async function loadList() {
  const listToken = ++state.listToken;
  state.pages = new Map();
  state.selectedRows.clear();
  state.cursor = null;
  const started = performance.now();
  let first;
  try {
    first = await apiJson('/api/objects', { group: state.selectedKey, q: state.query, offset: 0, limit: PAGE_ROWS });
  } catch (err) {
    if (listToken === state.listToken) setStatus(String(err.message));
    return;
  }
  if (listToken !== state.listToken) return;
  state.total = first.total;
  state.pages.set(0, first.rows);
  searchEl.placeholder = first.placeholder || 'Search';
  grid.setAttribute('aria-rowcount', String(first.total + 1));
  rowsEl.style.height = (first.total * ROW_HEIGHT) + 'px';
  viewport.scrollTop = 0;
  renderRows();
  document.body.dataset.listReady = String(listToken);
  document.body.dataset.listMs = String(Math.round(performance.now() - started));
  // From the keystroke to its results drawn, debounce included.
  if (state.typedAt) document.body.dataset.searchMs = String(Math.round(performance.now() - state.typedAt));
  state.typedAt = 0;
  setStatus(first.total + (first.total === 1 ? ' item' : ' items'));
}

function fetchPage(page) {
  if (state.pages.has(page)) return;
  const listToken = state.listToken;
  state.pages.set(page, null);
  apiJson('/api/objects', { group: state.selectedKey, q: state.query, offset: page * PAGE_ROWS, limit: PAGE_ROWS })
    .then((answer) => {
      if (listToken !== state.listToken) return;
      state.pages.set(page, answer.rows);
      renderRows();
    })
    .catch(() => { if (listToken === state.listToken) state.pages.delete(page); });
}

function rowAt(i) {
  const page = state.pages.get(Math.floor(i / PAGE_ROWS));
  return page ? page[i % PAGE_ROWS] : undefined;
}

let frameAsked = false;
function renderRows() {
  frameAsked = false;
  const first = Math.max(0, Math.floor(viewport.scrollTop / ROW_HEIGHT) - 5);
  const last = Math.min(state.total, Math.ceil((viewport.scrollTop + viewport.clientHeight) / ROW_HEIGHT) + 5);
  // The row elements are kept and refilled: a scroll makes no garbage.
  while (rowsEl.childElementCount < last - first) {
    const div = document.createElement('div');
    div.className = 'row';
    div.setAttribute('role', 'row');
    for (let c = 0; c < 5; ++c) {
      const cell = document.createElement('span');
      cell.setAttribute('role', 'gridcell');
      div.append(cell);
    }
    rowsEl.append(div);
  }
  while (rowsEl.childElementCount > last - first) rowsEl.lastElementChild.remove();
  let div = rowsEl.firstElementChild;
  for (let i = first; i < last; ++i, div = div.nextElementSibling) {
    const row = rowAt(i);
    if (row === undefined) fetchPage(Math.floor(i / PAGE_ROWS));
    div.setAttribute('aria-rowindex', String(i + 2));
    div.style.top = (i * ROW_HEIGHT) + 'px';
    const cells = row ? [row[1], row[2], row[3], formatTime(row[4]), row[5]] : ['', '', '', '', ''];
    let cell = div.firstElementChild;
    for (const text of cells) {
      const value = text == null ? '' : String(text);
      if (cell.textContent !== value) cell.textContent = value;
      cell = cell.nextElementSibling;
    }
    const track = row && row[0] != null ? row[0] : '';
    if (track) div.dataset.track = track;
    else delete div.dataset.track;
    if (track && state.selectedRows.has(track)) div.setAttribute('aria-selected', 'true');
    else div.removeAttribute('aria-selected');
  }
}

viewport.addEventListener('scroll', () => {
  if (!frameAsked) { frameAsked = true; requestAnimationFrame(renderRows); }
});

function chooseRow(row, adding) {
  if (!adding) state.selectedRows.clear();
  state.selectedRows.add(row.dataset.track);
  state.cursor = Number(row.getAttribute('aria-rowindex')) - 2;
  renderRows();
  showArtwork(row.dataset.track);
}

rowsEl.addEventListener('click', (e) => {
  const row = e.target.closest('.row');
  if (!row || !row.dataset.track) return;
  chooseRow(row, e.ctrlKey || e.metaKey);
});

// The arrow keys move the chosen row, a page at a time with Page Up and Down.
grid.addEventListener('keydown', (e) => {
  const pageRows = Math.max(1, Math.floor(viewport.clientHeight / ROW_HEIGHT) - 1);
  const steps = { ArrowDown: 1, ArrowUp: -1, PageDown: pageRows, PageUp: -pageRows, Home: -Infinity, End: Infinity };
  if (!(e.key in steps) || !state.total) return;
  e.preventDefault();
  const from = state.cursor == null ? -1 : state.cursor;
  const i = Math.min(state.total - 1, Math.max(0, from + steps[e.key]));
  state.cursor = i;
  if (i * ROW_HEIGHT < viewport.scrollTop) viewport.scrollTop = i * ROW_HEIGHT;
  else if ((i + 1) * ROW_HEIGHT > viewport.scrollTop + viewport.clientHeight)
    viewport.scrollTop = (i + 1) * ROW_HEIGHT - viewport.clientHeight;
  const row = rowAt(i);
  state.selectedRows.clear();
  if (row && row[0] != null) {
    state.selectedRows.add(row[0]);
    showArtwork(row[0]);
  }
  renderRows();
});

// ---- the chosen track's artwork, scaled by the server for this screen ----

const artworkImage = $('artwork-image'), artworkNone = $('artwork-none');
let artworkAsked = 0;  // the latest request: an older answer arriving late is dropped
artworkImage.addEventListener('load', () => {
  artworkImage.hidden = false;
  artworkNone.hidden = true;
  document.body.dataset.artwork = artworkImage.dataset.track;
});

function noArtwork(text) {
  artworkImage.hidden = true;
  if (artworkImage.src) URL.revokeObjectURL(artworkImage.src);
  artworkImage.removeAttribute('src');
  artworkNone.hidden = false;
  artworkNone.textContent = text;
}

async function showArtwork(track) {
  const asked = ++artworkAsked;
  if (!/^[0-9A-Za-z]{1,32}$/.test(track || '')) { noArtwork('No track chosen'); return; }
  const size = Math.round(200 * (window.devicePixelRatio || 1));
  let blob = null;
  try {
    const res = await api('/artwork/' + track + '.png', { size });
    if (res.ok) blob = await res.blob();
  } catch { /* shown as none */ }
  if (asked !== artworkAsked) return;
  if (!blob) {
    noArtwork('No artwork');
    document.body.dataset.artwork = '';
    return;
  }
  if (artworkImage.src) URL.revokeObjectURL(artworkImage.src);
  artworkImage.dataset.track = track;
  artworkImage.src = URL.createObjectURL(blob);
}

// ---- search as the user types ----

let searchTimer = 0;
searchEl.addEventListener('input', () => {
  clearTimeout(searchTimer);
  state.typedAt = performance.now();
  searchTimer = setTimeout(() => {
    state.query = searchEl.value;
    if (state.selectedKey) loadList();
  }, 30);
});

// ---- the plug-in's context menus ----

function closeMenu() { menuEl.hidden = true; menuEl.replaceChildren(); }

async function openMenu(x, y, params) {
  let menu;
  try { menu = await apiJson('/api/menu', params); } catch (err) { showMessage(String(err.message)); return; }
  const title = document.createElement('li');
  title.className = 'title';
  title.setAttribute('role', 'presentation');
  title.textContent = menu.title;
  menuEl.replaceChildren(title);
  for (const item of menu.items) {
    const li = document.createElement('li');
    li.setAttribute('role', 'menuitem');
    li.tabIndex = -1;
    li.textContent = item.title;
    if (!item.enabled) li.setAttribute('aria-disabled', 'true');
    li.addEventListener('click', () => { closeMenu(); if (item.enabled) perform(params, item.index, item.title); });
    li.addEventListener('keydown', (e) => { if (e.key === 'Enter') li.click(); });
    menuEl.append(li);
  }
  menuEl.style.left = x + 'px';
  menuEl.style.top = y + 'px';
  menuEl.hidden = false;
  const firstItem = menuEl.querySelector('[role=menuitem]');
  if (firstItem) firstItem.focus();
}

async function perform(params, index, title) {
  try {
    const answer = await apiJson('/api/perform', { ...params, index }, 'POST');
    const lead = answer.dryRun ? 'Would have done (dry run): ' : (answer.performed ? 'Done: ' : 'Nothing to do: ');
    showMessage(title + ' \u2014 ' + lead + (answer.requests.join('; ') || 'nothing'));
  } catch (err) {
    showMessage(String(err.message));
  }
}

treeEl.addEventListener('contextmenu', (e) => {
  const li = e.target.closest('li[role=treeitem]');
  if (!li) return;
  e.preventDefault();
  // The menu acts on the row it was opened on: that row is the chosen one.
  focusItem(li);
  if (state.selectedKey !== li.dataset.key) selectGroup(li.dataset.key);
  openMenu(e.clientX, e.clientY, { group: li.dataset.key });
});

rowsEl.addEventListener('contextmenu', (e) => {
  const row = e.target.closest('.row');
  if (!row || !row.dataset.track) return;
  e.preventDefault();
  if (!state.selectedRows.has(row.dataset.track)) chooseRow(row, false);
  openMenu(e.clientX, e.clientY, { group: state.selectedKey, track: row.dataset.track });
});

document.addEventListener('click', (e) => { if (!menuEl.contains(e.target)) closeMenu(); });
document.addEventListener('keydown', (e) => { if (e.key === 'Escape') closeMenu(); });

// ---- copy out ----

async function download(format) {
  const params = new URLSearchParams({ group: state.selectedKey, format });
  if (format === 'pasteboard') for (const id of state.selectedRows) params.append('track', id);
  const res = await api('/api/copy', params, 'POST');
  if (!res.ok) { showMessage(await errorText(res)); return; }
  const blob = await res.blob();
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = format === 'library' ? 'Library.xml' : 'Pasteboard.plist';
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

$('copy').addEventListener('click', () => download('pasteboard'));
$('export').addEventListener('click', () => download('library'));

// ---- the live tree ----

function findById(id) {
  if (id == null) return null;
  for (const [key, node] of state.groups) if (node.id === id) return key;
  return null;
}

async function loadTree() {
  const tree = await apiJson('/api/tree');
  renderTree(tree);
  const key = findById(state.selectedId);
  if (key) selectGroup(key, { keepQuery: true });
  else {
    state.selectedKey = null;
    state.total = 0;
    rowsEl.replaceChildren();
  }
  const firstItem = treeEl.querySelector('li[role=treeitem]');
  if (firstItem && !treeEl.querySelector('li[tabindex="0"]')) firstItem.tabIndex = 0;
  document.body.dataset.treeReady = String(tree.generation);
}

async function followEvents() {
  // fetch rather than EventSource, so that the stream carries the token header too.
  for (;;) {
    try {
      const res = await api('/api/events');
      if (!res.ok || !res.body) throw new Error('no event stream');
      const reader = res.body.pipeThrough(new TextDecoderStream()).getReader();
      let buffer = '';
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        buffer += value;
        let end;
        while ((end = buffer.indexOf('\n\n')) >= 0) {
          const event = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const generation = (/^data: (\d+)$/m.exec(event) || [])[1];
          // A tree published before the stream began shows in its first event.
          if (generation && generation !== document.body.dataset.generation) await loadTree();
          if (generation) document.body.dataset.streamGeneration = generation;
        }
      }
    } catch (err) {
      // The server went away or refused: try again in a while.
    }
    await new Promise((resolve) => setTimeout(resolve, 2000));
  }
}

if (!token) {
  problemEl.hidden = false;
  problemEl.textContent = 'This page needs the address that ovbrowse serve printed: each such address opens ' +
    'the page once, in one tab. Start ovbrowse serve again for a new one.';
} else loadTree().then(followEvents, (err) => {
  problemEl.hidden = false;
  problemEl.textContent = 'The library could not be read: ' + err.message;
});
