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
  groups: new Map(),   // key -> index of its first place in the tree's rows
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

// The tree is one flat list: every group is an item of #tree in outline order, its depth
// told by aria-level and shown by indentation, the contents of a closed folder hidden.
// Lists nested in lists cost the browser the square of their depth to build; a flat one
// costs the same for each group however deep it sits. Each walk below goes only over what
// it changes: a closed folder's contents are stepped over by its end index.
const INDENT_PX = 14;
const INDENT_LEVELS = 12;  // deeper, the indentation stops growing: the names stay in sight

// rows[i] is the i-th group in outline order: { node, level, parent (its folder's index,
// -1 for a top group), end (the index just after its contents), setsize and posinset
// (among its folder's children), open, li }.
let rows = [];
const rowOf = new WeakMap();  // li -> index in rows
let tabItem = null;           // the item Tab reaches the tree on
let selectedItem = null;

function makeItem(row) {
  const { node, level, setsize, posinset } = row;
  const li = document.createElement('li');
  li.setAttribute('role', 'treeitem');
  li.setAttribute('aria-level', String(level));
  li.setAttribute('aria-setsize', String(setsize));
  li.setAttribute('aria-posinset', String(posinset));
  li.setAttribute('aria-selected', 'false');
  li.tabIndex = -1;
  li.dataset.key = node.key;
  const label = document.createElement('div');
  label.className = 'label';
  label.style.paddingLeft = (6 + INDENT_PX * Math.min(level - 1, INDENT_LEVELS)) + 'px';
  const text = node.name == null ? '' : String(node.name);
  label.title = text;
  const twisty = document.createElement('span');
  twisty.className = 'twisty';
  label.append(twisty, iconImage(node.icon));
  const name = document.createElement('span');
  name.className = 'name';
  name.textContent = text;
  const count = document.createElement('span');
  count.className = 'count';
  count.textContent = node.count ? String(node.count) : '';
  label.append(name, count);
  li.append(label);
  if (node.children && node.children.length) li.setAttribute('aria-expanded', row.open ? 'true' : 'false');
  return li;
}

// The groups in outline order (a group, then each child's whole subtree), with a stack of
// its own: a chain of folders thousands deep must not exhaust the script's stack. The first
// place of a repeated group stays the one found first.
function outline(tops) {
  const made = [];
  const stack = [];
  const push = (list, level, parent) => {
    for (let i = list.length - 1; i >= 0; i--)
      stack.push({ node: list[i], level, parent, setsize: list.length, posinset: i + 1 });
  };
  push(tops, 1, -1);
  while (stack.length) {
    const { node, level, parent, setsize, posinset } = stack.pop();
    const row = { node, level, parent, end: 0, open: level === 1, li: null, setsize, posinset };
    const index = made.push(row) - 1;
    if (!state.groups.has(node.key)) state.groups.set(node.key, index);
    if (node.children && node.children.length) push(node.children, level + 1, index);
  }
  // A group's contents follow it: its size is known once every later row has added theirs.
  const size = new Array(made.length).fill(1);
  for (let i = made.length - 1; i >= 0; i--) {
    made[i].end = i + size[i];
    if (made[i].parent >= 0) size[made[i].parent] += size[i];
  }
  return made;
}

function renderTree(tree) {
  const started = performance.now();
  state.tree = tree;
  state.groups.clear();
  tabItem = selectedItem = null;
  problemEl.hidden = true;
  if (tree.error && !tree.root) {
    problemEl.hidden = false;
    problemEl.textContent = 'No library to show: ' + tree.error +
      '\nTo fix it, name the library file and start again:\n    ovbrowse library set PATH\n(or start ovbrowse serve --library PATH).';
  }
  rows = outline([tree.root, tree.movies].filter(Boolean));
  const items = document.createDocumentFragment();
  for (let i = 0; i < rows.length; i++) {
    const row = rows[i];
    row.li = makeItem(row);
    const parent = row.parent >= 0 ? rows[row.parent] : null;
    if (parent && (parent.li.hidden || !parent.open)) row.li.hidden = true;
    rowOf.set(row.li, i);
    items.append(row.li);
  }
  treeEl.replaceChildren(items);
  document.body.dataset.generation = String(tree.generation);
  // Built and laid out: the tree's figure for the benchmarks.
  treeEl.getBoundingClientRect();
  document.body.dataset.treeMs = String(Math.round(performance.now() - started));
}

const hasContents = (i) => rows[i].end > i + 1;

// Opens or closes one folder, showing or hiding what its opening shows: the contents of
// the folders inside it that are closed stay hidden.
function toggle(i, open) {
  const row = rows[i];
  if (!hasContents(i)) return false;
  row.open = open;
  row.li.setAttribute('aria-expanded', open ? 'true' : 'false');
  if (row.li.hidden) return true;  // a closed folder above keeps it all hidden
  for (let j = i + 1; j < row.end; j = rows[j].open ? j + 1 : rows[j].end) rows[j].li.hidden = !open;
  return true;
}

// Opens or closes a folder and every folder inside it.
function toggleAll(i, open) {
  if (!hasContents(i)) return false;
  const end = rows[i].end;
  const shown = open && !rows[i].li.hidden;
  for (let j = i; j < end; j++) {
    const row = rows[j];
    if (hasContents(j)) { row.open = open; row.li.setAttribute('aria-expanded', open ? 'true' : 'false'); }
    if (j > i) row.li.hidden = !shown;
  }
  return true;
}

// The item that shows row j: j itself, or the outermost closed folder it is inside.
function shownRow(j) {
  let shown = j;
  for (let a = rows[j].parent; a >= 0; a = rows[a].parent) if (!rows[a].open) shown = a;
  return shown;
}

function focusItem(li) {
  if (tabItem && tabItem !== li) tabItem.tabIndex = -1;
  tabItem = li;
  li.tabIndex = 0;
  li.focus();
}

// Chooses a group by its key (its first place in the tree), or the item given.
function selectGroup(key, { keepQuery, item } = {}) {
  const index = state.groups.get(key);
  if (index === undefined) return;
  const node = rows[index].node;
  if (selectedItem) selectedItem.setAttribute('aria-selected', 'false');
  selectedItem = item || rows[index].li;
  selectedItem.setAttribute('aria-selected', 'true');
  state.selectedKey = key;
  state.selectedId = node.id;
  if (!keepQuery) { state.query = ''; searchEl.value = ''; }
  searchEl.disabled = false;
  $('copy').disabled = false;
  $('export').disabled = false;
  loadList();
}

function itemOf(target) {
  const li = target.closest('li[role=treeitem]');
  return li && rowOf.has(li) ? li : null;
}

// The twisty opens or closes a folder; with Alt, every folder inside it too.
treeEl.addEventListener('click', (e) => {
  const li = itemOf(e.target);
  if (!li) return;
  const i = rowOf.get(li);
  if (e.target.classList.contains('twisty')) (e.altKey ? toggleAll : toggle)(i, !rows[i].open);
  focusItem(li);
  selectGroup(li.dataset.key, { item: li });
});

// Arrows, Home and End move among the items shown; Right opens a folder, then goes into
// it; Left closes it, then goes to its folder. With Shift, Right and Left open and close
// every folder inside too.
treeEl.addEventListener('keydown', (e) => {
  const li = itemOf(e.target);
  if (!li) return;
  const i = rowOf.get(li);
  const row = rows[i];
  let next = -1;
  switch (e.key) {
    case 'ArrowDown': {
      const j = row.open ? i + 1 : row.end;
      if (j < rows.length) next = j;
      break;
    }
    case 'ArrowUp': if (i > 0) next = shownRow(i - 1); break;
    case 'Home': next = 0; break;
    case 'End': next = shownRow(rows.length - 1); break;
    case 'ArrowRight':
      if (e.shiftKey) toggleAll(i, true);
      else if (!hasContents(i)) break;
      else if (!row.open) toggle(i, true);
      else next = i + 1;
      break;
    case 'ArrowLeft':
      if (e.shiftKey && hasContents(i)) toggleAll(i, false);
      else if (hasContents(i) && row.open) toggle(i, false);
      else next = row.parent;
      break;
    case 'Enter': case ' ': selectGroup(li.dataset.key, { item: li }); break;
    default: return;
  }
  e.preventDefault();
  if (next >= 0) {
    const to = rows[next].li;
    focusItem(to);
    selectGroup(to.dataset.key, { item: to });
  }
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
  const li = itemOf(e.target);
  if (!li) return;
  e.preventDefault();
  // The menu acts on the row it was opened on: that row is the chosen one.
  focusItem(li);
  if (state.selectedKey !== li.dataset.key) selectGroup(li.dataset.key, { item: li });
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
  for (const row of rows) if (row.node.id === id) return row.node.key;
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
  if (rows.length && !tabItem) { tabItem = rows[0].li; tabItem.tabIndex = 0; }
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
