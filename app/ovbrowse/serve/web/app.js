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
const PAGE_ROWS = 200;
const BIG_PAGE_ROWS = 2000;  // the server's most per request: for resolving a selection

const $ = (id) => document.getElementById(id);
const treeEl = $('tree'), rowsEl = $('rows'), viewport = $('viewport'), grid = $('grid'), headEl = $('head');
const searchEl = $('search'), statusEl = $('status'), problemEl = $('problem'), menuEl = $('menu');
const messageEl = $('message'), summaryEl = $('summary'), emptyEl = $('empty');

const state = {
  tree: null,          // the last /api/tree answer
  groups: new Map(),   // key -> index of its first place in the tree's rows
  selectedKey: null,
  // Kept across trees and, in this tab, across reloads: the group's persistent ID.
  selectedId: (() => { try { return JSON.parse(sessionStorage.getItem('ovbrowse-group')); } catch { return null; } })(),
  query: '',
  album: null,         // { key, title } while one album of the group is listed
  total: 0,
  positions: null,     // column name -> its position in a row, from the answer
  pages: new Map(),    // page number -> rows (or null while asked)
  listToken: 0,        // bumps when the list shown changes
  selection: [],       // chosen rows as sorted, disjoint [first, last] index ranges
  anchor: null,        // where a Shift-click's range starts
  cursor: null,        // the row the keys move from, and the one details show
  view: 'tracks',
};

// Stored choices: a broken or foreign value is the same as none.
function stored(key, fallback) {
  try {
    const value = JSON.parse(localStorage.getItem('ovbrowse-' + key));
    return value == null ? fallback : value;
  } catch { return fallback; }
}
function store(key, value) {
  try { localStorage.setItem('ovbrowse-' + key, JSON.stringify(value)); } catch { /* private mode */ }
}

// ---- talking to the server; a lost connection is shown and retried with backoff ----

const connectionEl = $('connection');
let connectionLost = false;
function setConnection(lost, retryMs) {
  connectionLost = lost;
  connectionEl.hidden = !lost;
  document.body.dataset.connection = lost ? 'lost' : 'ok';
  if (lost) {
    connectionEl.textContent = 'Lost the connection to ovbrowse serve. Trying again in ' +
      Math.round(retryMs / 1000) + ' s\u2026 If it stopped, start it again (ovbrowse serve) and open the address it prints.';
  }
}

async function api(path, params, method) {
  const query = new URLSearchParams(params || {});
  const init = { method: method || 'GET', headers: { 'X-OVBrowse-Token': token }, credentials: 'omit' };
  let url = path;
  if (init.method === 'POST') init.body = query;
  else if ([...query].length) url += '?' + query;
  return fetch(url, init);
}

// An error answer's message: its JSON error, else its status.
async function errorText(res) {
  try { return (await res.json()).error || res.statusText; } catch { return res.status + ' ' + res.statusText; }
}

async function apiJson(path, params, method) {
  const res = await api(path, params, method);
  let body;
  try { body = await res.json(); } catch { body = {}; }
  if (!res.ok) {
    const err = new Error(body.error || (res.status + ' ' + res.statusText));
    err.status = res.status;
    throw err;
  }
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

// ---- layout: one pane at a time on a narrow screen, resizable panes on a wide one ----

const narrow = matchMedia('(max-width: 720px)');
const coarse = matchMedia('(pointer: coarse)');
let rowHeight = 22;

function showPane(pane) {
  document.body.dataset.pane = pane;
  $('back-label').textContent = pane === 'details' ? 'Tracks' : 'Groups';
}

$('back').addEventListener('click', () => {
  const pane = document.body.dataset.pane;
  if (pane === 'details') showPane('tracks');
  else if (state.album && state.view === 'tracks') closeAlbum();
  else showPane('groups');
});

const panes = { tree: [180, 700, 260], details: [180, 600, 260] };  // least, most, first
const paneWidths = stored('panes', {});
function applyPaneWidths() {
  for (const [name, [least, most]] of Object.entries(panes)) {
    const width = Number(paneWidths[name]);
    if (Number.isFinite(width)) document.documentElement.style.setProperty('--' + name + '-width', Math.min(most, Math.max(least, width)) + 'px');
  }
}
applyPaneWidths();

// A splitter drags or, focused, steps its pane's width; the width is kept for next time.
function splitter(el, name, target, sign) {
  const [least, most, first] = panes[name];
  const width = () => target.getBoundingClientRect().width || first;
  const set = (w) => {
    paneWidths[name] = Math.round(Math.min(most, Math.max(least, w)));
    applyPaneWidths();
    el.setAttribute('aria-valuenow', String(paneWidths[name]));
    renderRows();
    layoutAlbums();
  };
  el.setAttribute('aria-valuemin', String(least));
  el.setAttribute('aria-valuemax', String(most));
  el.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    el.setPointerCapture(e.pointerId);
    const x0 = e.clientX, w0 = width();
    const move = (m) => set(w0 + sign * (m.clientX - x0));
    const up = () => { el.removeEventListener('pointermove', move); store('panes', paneWidths); };
    el.addEventListener('pointermove', move);
    el.addEventListener('pointerup', up, { once: true });
    el.addEventListener('pointercancel', up, { once: true });
  });
  el.addEventListener('keydown', (e) => {
    const step = { ArrowLeft: -16 * sign, ArrowRight: 16 * sign }[e.key];
    if (!step) return;
    e.preventDefault();
    set(width() + step);
    store('panes', paneWidths);
  });
}
splitter($('split-tree'), 'tree', $('sidebar'), 1);
splitter($('split-details'), 'details', $('details'), -1);

function layoutChanged() {
  rowHeight = narrow.matches || coarse.matches ? 44 : 22;
  document.documentElement.style.setProperty('--row-height', rowHeight + 'px');
  applyColumns();
  if (state.total) rowsEl.style.height = (state.total * rowHeight) + 'px';
  renderRows();
  layoutAlbums();
}
narrow.addEventListener('change', layoutChanged);
coarse.addEventListener('change', layoutChanged);

// ---- dark and light: the system's scheme until the toggle picks one ----

const themeButton = $('theme');
const systemDark = matchMedia('(prefers-color-scheme: dark)');
function applyTheme() {
  const chosen = stored('theme', null);
  if (chosen === 'dark' || chosen === 'light') document.documentElement.dataset.theme = chosen;
  else delete document.documentElement.dataset.theme;
  const dark = chosen ? chosen === 'dark' : systemDark.matches;
  themeButton.setAttribute('aria-pressed', String(dark));
  themeButton.textContent = 'Dark';
  themeButton.title = dark ? 'Use the light scheme' : 'Use the dark scheme';
}
themeButton.addEventListener('click', () => {
  store('theme', themeButton.getAttribute('aria-pressed') === 'true' ? 'light' : 'dark');
  applyTheme();
});
systemDark.addEventListener('change', applyTheme);
applyTheme();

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
  const changed = state.selectedKey !== key;
  state.selectedKey = key;
  state.selectedId = node.id;
  state.node = node;
  try { sessionStorage.setItem('ovbrowse-group', JSON.stringify(node.id)); } catch { /* private mode */ }
  if (!keepQuery) { state.query = ''; searchEl.value = ''; }
  if (!keepQuery || changed) state.album = null;
  for (const id of ['search', 'copy', 'export', 'columns', 'view-tracks', 'view-albums']) $(id).disabled = false;
  applyColumns();
  if (state.view === 'albums' && !state.album) loadAlbums();
  else loadList();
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
  if (!e.target.classList.contains('twisty') || !hasContents(i)) showPane('tracks');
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
    case 'Enter': case ' ': selectGroup(li.dataset.key, { item: li }); showPane('tracks'); break;
    default: return;
  }
  e.preventDefault();
  if (next >= 0) {
    const to = rows[next].li;
    focusItem(to);
    selectGroup(to.dataset.key, { item: to });
  }
});


// ---- the table's columns: chosen, sized and sorted per kind of group ----

const COLUMN_TITLES = {
  name: 'Name', artist: 'Artist', album: 'Album', time: 'Time', kind: 'Kind', genre: 'Genre', year: 'Year',
  rating: 'Rating', plays: 'Plays', added: 'Date Added', show: 'Show', season: 'Season', episode: 'Episode',
  director: 'Director',
};
const COLUMN_WIDTHS = {
  name: 240, artist: 170, album: 170, time: 56, kind: 130, genre: 110, year: 52, rating: 78, plays: 52,
  added: 96, show: 170, season: 60, episode: 64, director: 150,
};
const NUMERIC = new Set(['time', 'year', 'rating', 'plays', 'season', 'episode']);
const COMMON = ['time', 'kind', 'genre', 'year', 'rating', 'plays', 'added'];
// TV shows and movies are told apart by their show and director, not by artist and album.
const KINDS = {
  music: { choices: ['name', 'artist', 'album', ...COMMON], shown: ['name', 'artist', 'album', 'time', 'kind', 'genre', 'year'] },
  tv: { choices: ['name', 'show', 'season', 'episode', ...COMMON], shown: ['name', 'show', 'season', 'episode', 'time', 'kind'] },
  movies: { choices: ['name', 'director', ...COMMON], shown: ['name', 'director', 'time', 'kind', 'genre', 'year'] },
};
const NARROW_COLUMNS = new Set(['name', 'artist', 'show', 'director', 'time']);
// Where a row's values sit when the server names no columns.
const FIRST_POSITIONS = { id: 0, name: 1, artist: 2, album: 3, time: 4, kind: 5 };

function groupKind(node) {
  const kind = node && node.kind;
  if (kind === 'MelvanoTVShowsPlaylist') return 'tv';
  if (kind === 'MelvanoMoviesPlaylist') return 'movies';
  return 'music';
}

function columnPrefs(kind) {
  const prefs = stored('columns-' + kind, {});
  const choices = KINDS[kind].choices;
  const shown = Array.isArray(prefs.shown) ? prefs.shown.filter((c) => choices.includes(c)) : [];
  return {
    shown: shown.length ? shown : KINDS[kind].shown.slice(),
    widths: prefs.widths && typeof prefs.widths === 'object' ? prefs.widths : {},
    sort: prefs.sort && COLUMN_TITLES[prefs.sort.col] && choices.includes(prefs.sort.col)
      ? { col: prefs.sort.col, order: prefs.sort.order === 'desc' ? 'desc' : 'asc' } : null,
  };
}

let columns = { kind: 'music', prefs: columnPrefs('music'), shown: KINDS.music.shown, key: '' };

function columnWidth(col) {
  const w = Number(columns.prefs.widths[col]);
  return Number.isFinite(w) ? Math.min(1200, Math.max(36, w)) : COLUMN_WIDTHS[col];
}

function saveColumns() {
  store('columns-' + columns.kind, columns.prefs);
}

// The columns of the chosen group's kind: its header cells, and the grid's track widths.
function applyColumns() {
  const kind = groupKind(state.node);
  if (kind !== columns.kind) columns = { kind, prefs: columnPrefs(kind), shown: [], key: '' };
  const shown = narrow.matches ? columns.prefs.shown.filter((c) => NARROW_COLUMNS.has(c)) : columns.prefs.shown;
  const root = document.documentElement.style;
  if (narrow.matches) {
    root.setProperty('--columns', shown.map((c) => (c === 'time' ? '52px' : c === 'name' ? '2fr' : '1.3fr')).join(' '));
    root.setProperty('--table-width', '100%');
  } else {
    const widths = shown.map(columnWidth);
    root.setProperty('--columns', widths.map((w) => w + 'px').join(' '));
    root.setProperty('--table-width', (widths.reduce((a, b) => a + b, 0) + 8 * (shown.length - 1) + 16) + 'px');
  }
  const key = shown.join(',');
  if (key !== columns.key) {
    columns.shown = shown;
    columns.key = key;
    rowsEl.replaceChildren();  // rows are made again with the new number of cells
  }
  const sort = state.album ? null : columns.prefs.sort;
  // Made again only when they change: a column being sized keeps its header, and its grip.
  const headKey = key + '|' + (sort ? sort.col + ' ' + sort.order : '');
  if (headKey === columns.headKey) return;
  columns.headKey = headKey;
  const cells = shown.map((col) => {
    const cell = document.createElement('span');
    cell.setAttribute('role', 'columnheader');
    cell.dataset.col = col;
    cell.tabIndex = -1;
    cell.textContent = COLUMN_TITLES[col];
    if (NUMERIC.has(col)) cell.classList.add('num');
    cell.setAttribute('aria-sort', sort && sort.col === col ? (sort.order === 'desc' ? 'descending' : 'ascending') : 'none');
    const grip = document.createElement('span');
    grip.className = 'grip';
    grip.setAttribute('aria-hidden', 'true');
    cell.append(grip);
    return cell;
  });
  headEl.replaceChildren(...cells);
  if (cells.length) cells[0].tabIndex = 0;
}

// A header click sorts by its column, a second one reverses; the server does the sorting.
headEl.addEventListener('click', (e) => {
  const cell = e.target.closest('[role=columnheader]');
  if (!cell || e.target.classList.contains('grip') || !state.selectedKey || state.album) return;
  sortBy(cell.dataset.col);
});
headEl.addEventListener('keydown', (e) => {
  const cell = e.target.closest('[role=columnheader]');
  if (!cell) return;
  if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); e.stopPropagation(); cell.click(); }
});

function sortBy(col) {
  const sort = columns.prefs.sort;
  columns.prefs.sort = { col, order: sort && sort.col === col && sort.order === 'asc' ? 'desc' : 'asc' };
  saveColumns();
  applyColumns();
  state.sortAskedAt = performance.now();
  loadList();
}

// Dragging a header's right edge sizes its column; the width is kept for the kind.
headEl.addEventListener('pointerdown', (e) => {
  if (!e.target.classList.contains('grip')) return;
  e.preventDefault();
  e.stopPropagation();
  const col = e.target.parentElement.dataset.col;
  const grip = e.target;
  grip.setPointerCapture(e.pointerId);
  const x0 = e.clientX, w0 = columnWidth(col);
  const move = (m) => { columns.prefs.widths[col] = Math.round(Math.max(36, w0 + m.clientX - x0)); applyColumns(); };
  const up = () => { grip.removeEventListener('pointermove', move); saveColumns(); };
  grip.addEventListener('pointermove', move);
  grip.addEventListener('pointerup', up, { once: true });
  grip.addEventListener('pointercancel', up, { once: true });
});
headEl.addEventListener('click', (e) => { if (e.target.classList.contains('grip')) e.stopPropagation(); }, true);

function openColumnMenu(x, y) {
  const items = KINDS[columns.kind].choices.map((col) => ({
    title: COLUMN_TITLES[col],
    checked: columns.prefs.shown.includes(col),
    enabled: col !== 'name',
    keepOpen: true,
    run: (li) => {
      const shown = columns.prefs.shown;
      if (shown.includes(col)) columns.prefs.shown = shown.filter((c) => c !== col);
      else columns.prefs.shown = KINDS[columns.kind].choices.filter((c) => c === col || shown.includes(c));
      li.setAttribute('aria-checked', String(columns.prefs.shown.includes(col)));
      saveColumns();
      applyColumns();
      renderRows();
    },
  }));
  showMenu(x, y, 'Columns', items);
}
$('columns').addEventListener('click', (e) => {
  e.stopPropagation();
  const r = e.currentTarget.getBoundingClientRect();
  openColumnMenu(r.left, r.bottom + 2);
});
headEl.addEventListener('contextmenu', (e) => {
  e.preventDefault();
  e.stopPropagation();
  openColumnMenu(e.clientX, e.clientY);
});

// ---- the table's values ----

function formatTime(seconds) {
  if (seconds == null || !Number.isFinite(Number(seconds))) return '';
  const s = Math.round(Number(seconds));
  const h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60;
  return (h ? h + ':' + String(m).padStart(2, '0') : String(m)) + ':' + String(s % 60).padStart(2, '0');
}

// "21 h 4 min", "4 min 3 s": a length for people to read.
function formatLength(seconds) {
  const s = Math.round(seconds);
  const h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60;
  if (h) return h + ' h ' + m + ' min';
  if (m) return m + ' min ' + (s % 60) + ' s';
  return s + ' s';
}

function formatRating(rating) {
  if (rating == null || !(Number(rating) > 0)) return '';
  const stars = Math.round(Math.min(100, Number(rating)) / 20);
  return '\u2605'.repeat(stars) + '\u2606'.repeat(5 - stars);
}

function formatDate(iso) {
  if (!iso) return '';
  const m = /^(\d{4}-\d{2}-\d{2})/.exec(String(iso));
  return m ? m[1] : String(iso);
}

function formatSize(bytes) {
  const n = Number(bytes);
  if (!Number.isFinite(n) || n <= 0) return '';
  const units = ['bytes', 'KB', 'MB', 'GB', 'TB'];
  let i = 0, v = n;
  while (v >= 1000 && i < units.length - 1) { v /= 1000; ++i; }
  return (i ? v.toFixed(v < 10 ? 1 : 0) : String(v)) + ' ' + units[i];
}

function value(row, col) {
  const at = state.positions ? state.positions[col] : FIRST_POSITIONS[col];
  return at === undefined || !row ? null : row[at];
}

function cellText(row, col) {
  const v = value(row, col);
  if (v == null) return '';
  switch (col) {
    case 'time': return formatTime(v);
    case 'rating': return formatRating(v);
    case 'added': return formatDate(v);
    default: return String(v);
  }
}

// ---- the table: only the rows in view exist, fetched a page at a time ----

function listParams(offset, limit) {
  const params = { group: state.selectedKey, q: state.query, offset, limit };
  if (state.album) params.album = state.album.key;
  else if (columns.prefs.sort) { params.sort = columns.prefs.sort.col; params.order = columns.prefs.sort.order; }
  return params;
}

function takeAnswer(answer) {
  if (Array.isArray(answer.columns)) {
    const positions = {};
    answer.columns.forEach((name, i) => { positions[name] = i; });
    state.positions = positions;
  } else state.positions = null;
}

async function loadList() {
  const listToken = ++state.listToken;
  state.pages = new Map();
  state.selection = [];
  state.anchor = state.cursor = null;
  const started = performance.now();
  let first;
  try {
    first = await apiJson('/api/objects', listParams(0, PAGE_ROWS));
  } catch (err) {
    if (listToken === state.listToken) setStatus(String(err.message));
    return;
  }
  if (listToken !== state.listToken) return;
  const answered = performance.now();
  takeAnswer(first);
  state.total = first.total;
  state.pages.set(0, first.rows);
  searchEl.placeholder = first.placeholder || 'Search';
  grid.setAttribute('aria-rowcount', String(first.total + 1));
  rowsEl.style.height = (first.total * rowHeight) + 'px';
  viewport.scrollTop = 0;
  renderRows();
  showEmpty();
  // Built and laid out: the figures the benchmarks read.
  rowsEl.getBoundingClientRect();
  const drawn = performance.now();
  document.body.dataset.listReady = String(listToken);
  document.body.dataset.listMs = String(Math.round(drawn - started));
  document.body.dataset.listFetchMs = String(Math.round(answered - started));
  document.body.dataset.listDrawMs = String(Math.round(drawn - answered));
  // From the keystroke to its results drawn, debounce included.
  if (state.typedAt) document.body.dataset.searchMs = String(Math.round(drawn - state.typedAt));
  state.typedAt = 0;
  if (state.sortAskedAt) document.body.dataset.sortMs = String(Math.round(drawn - state.sortAskedAt));
  state.sortAskedAt = 0;
  document.body.dataset.sorted = columns.prefs.sort && !state.album ? columns.prefs.sort.col + ' ' + columns.prefs.sort.order : '';
  setStatus(first.total + (first.total === 1 ? ' item' : ' items'));
  updateSummary();
  updatePlayerButtons();
}

// Rows first..last-1 into the page cache, in pieces as large as the server gives.
async function fetchRange(first, last) {
  const listToken = state.listToken;
  for (let offset = first - (first % PAGE_ROWS); offset < last; offset += BIG_PAGE_ROWS) {
    let missing = false;
    for (let p = offset / PAGE_ROWS; p < Math.min(last, offset + BIG_PAGE_ROWS) / PAGE_ROWS; ++p)
      if (!state.pages.get(p)) missing = true;
    if (!missing) continue;
    const answer = await apiJson('/api/objects', listParams(offset, BIG_PAGE_ROWS));
    if (listToken !== state.listToken) throw new Error('the list changed');
    for (let i = 0; i < answer.rows.length; i += PAGE_ROWS)
      state.pages.set((offset + i) / PAGE_ROWS, answer.rows.slice(i, i + PAGE_ROWS));
  }
}

function fetchPage(page) {
  if (state.pages.has(page)) return;
  const listToken = state.listToken;
  state.pages.set(page, null);
  apiJson('/api/objects', listParams(page * PAGE_ROWS, PAGE_ROWS))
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

async function rowAtLoaded(i) {
  if (rowAt(i) === undefined) await fetchRange(i, i + 1);
  return rowAt(i);
}

let frameAsked = false;
function renderRows() {
  frameAsked = false;
  const n = columns.shown.length;
  const top = Math.max(0, viewport.scrollTop - headEl.offsetHeight);
  const first = Math.max(0, Math.floor(top / rowHeight) - 5);
  const last = Math.min(state.total, Math.ceil((top + viewport.clientHeight) / rowHeight) + 5);
  const count = Math.max(0, last - first);
  // The row elements are kept and refilled: a scroll makes no garbage.
  while (rowsEl.childElementCount < count) {
    const div = document.createElement('div');
    div.className = 'row';
    div.setAttribute('role', 'row');
    for (let c = 0; c < n; ++c) {
      const cell = document.createElement('span');
      cell.setAttribute('role', 'gridcell');
      if (NUMERIC.has(columns.shown[c])) cell.className = 'num';
      div.append(cell);
    }
    rowsEl.append(div);
  }
  while (rowsEl.childElementCount > count) rowsEl.lastElementChild.remove();
  let div = rowsEl.firstElementChild;
  for (let i = first; i < last; ++i, div = div.nextElementSibling) {
    const row = rowAt(i);
    if (row === undefined) fetchPage(Math.floor(i / PAGE_ROWS));
    div.setAttribute('aria-rowindex', String(i + 2));
    div.style.top = (i * rowHeight) + 'px';
    let cell = div.firstElementChild;
    for (let c = 0; c < n; ++c, cell = cell.nextElementSibling) {
      const text = row ? cellText(row, columns.shown[c]) : '';
      if (cell.textContent !== text) cell.textContent = text;
    }
    const track = row && value(row, 'id') != null ? String(value(row, 'id')) : '';
    if (track) div.dataset.track = track;
    else delete div.dataset.track;
    if (isSelected(i)) div.setAttribute('aria-selected', 'true');
    else div.removeAttribute('aria-selected');
    div.classList.toggle('cursor', i === state.cursor);
    div.classList.toggle('playing', track !== '' && track === player.track);
  }
}

viewport.addEventListener('scroll', () => {
  if (!frameAsked) { frameAsked = true; requestAnimationFrame(renderRows); }
});

// ---- what the list holds, or why it holds nothing ----

function showEmpty() {
  const show = (title, hint, action, run) => {
    emptyEl.hidden = false;
    $('empty-title').textContent = title;
    $('empty-hint').textContent = hint;
    const button = $('empty-action');
    button.hidden = !action;
    button.textContent = action || '';
    button.onclick = run || null;
  };
  emptyEl.hidden = true;
  if (!state.selectedKey) {
    if (rows.length) show('Choose a playlist', 'Pick a playlist or a folder from the groups to see its tracks.');
    return;
  }
  if (state.total) return;
  const node = state.node;
  const children = node && node.children ? node.children.length : 0;
  if (state.query) {
    show('No tracks match \u201c' + state.query + '\u201d', 'Check the spelling, or search for fewer words.', 'Clear the search', () => {
      searchEl.value = '';
      state.query = '';
      loadList();
      searchEl.focus();
    });
  } else if (children) {
    show('This folder holds ' + children + (children === 1 ? ' playlist' : ' playlists'),
         'Its tracks are in its playlists: choose one of them.', 'Show its playlists', () => {
           const i = state.groups.get(state.selectedKey);
           if (i !== undefined) toggle(i, true);
           showPane('groups');
           if (i !== undefined && i + 1 < rows.length) focusItem(rows[i + 1].li);
         });
  } else {
    show('This playlist is empty', 'Add tracks to it in Melvano: the page shows them once the library is saved.');
  }
}

// ---- choosing rows as in a file manager ----

function isSelected(i) {
  for (const [a, b] of state.selection) if (i >= a && i <= b) return true;
  return false;
}

function normalise(ranges) {
  const sorted = ranges.filter(([a, b]) => a <= b).sort((x, y) => x[0] - y[0]);
  const out = [];
  for (const [a, b] of sorted) {
    const last = out[out.length - 1];
    if (last && a <= last[1] + 1) last[1] = Math.max(last[1], b);
    else out.push([a, b]);
  }
  return out;
}

function selectionCount() { return state.selection.reduce((n, [a, b]) => n + b - a + 1, 0); }

// A click chooses one row; with Shift, the rows from the anchor; with Ctrl or Cmd, it adds
// (or takes away) one row.
function chooseIndex(i, { range, adding } = {}) {
  if (range && state.anchor != null) {
    const span = [Math.min(state.anchor, i), Math.max(state.anchor, i)];
    state.selection = normalise(adding ? [...state.selection, span] : [span]);
  } else if (adding) {
    if (isSelected(i)) {
      state.selection = normalise(state.selection.flatMap(([a, b]) => (i < a || i > b ? [[a, b]] : [[a, i - 1], [i + 1, b]])));
    } else state.selection = normalise([...state.selection, [i, i]]);
    state.anchor = i;
  } else {
    state.selection = [[i, i]];
    state.anchor = i;
  }
  state.cursor = i;
  renderRows();
  updateSummary();
  showDetails(i);
}

function indexOfRow(div) { return Number(div.getAttribute('aria-rowindex')) - 2; }

rowsEl.addEventListener('click', (e) => {
  const div = e.target.closest('.row');
  if (!div || !div.dataset.track) return;
  chooseIndex(indexOfRow(div), { range: e.shiftKey, adding: e.ctrlKey || e.metaKey });
  if (narrow.matches && !e.shiftKey && !e.ctrlKey && !e.metaKey) showPane('details');
});
// A double click plays; two taps in a row on a phone are two choices, not that.
rowsEl.addEventListener('dblclick', (e) => {
  if (coarse.matches) return;
  const div = e.target.closest('.row');
  if (div && div.dataset.track) playIndex(indexOfRow(div));
});
// Shift-click would otherwise select the page's text.
rowsEl.addEventListener('mousedown', (e) => { if (e.shiftKey) e.preventDefault(); });

// The arrow keys move the chosen row, a page at a time with Page Up and Down; with Shift
// they stretch the choice. Ctrl+A chooses every row, Enter plays the row.
grid.addEventListener('keydown', (e) => {
  if (e.target !== grid) return;
  if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 'a' && state.total) {
    e.preventDefault();
    state.selection = [[0, state.total - 1]];
    renderRows();
    updateSummary();
    return;
  }
  if (e.key === 'Enter' && state.cursor != null) { e.preventDefault(); playIndex(state.cursor); return; }
  const pageRows = Math.max(1, Math.floor((viewport.clientHeight - headEl.offsetHeight) / rowHeight) - 1);
  const steps = { ArrowDown: 1, ArrowUp: -1, PageDown: pageRows, PageUp: -pageRows, Home: -Infinity, End: Infinity };
  if (!(e.key in steps) || !state.total) return;
  e.preventDefault();
  const from = state.cursor == null ? -1 : state.cursor;
  const i = Math.min(state.total - 1, Math.max(0, from + steps[e.key]));
  scrollToRow(i);
  if (e.shiftKey && state.anchor != null) chooseIndex(i, { range: true });
  else chooseIndex(i);
});

function scrollToRow(i) {
  const head = headEl.offsetHeight;
  const view = viewport.clientHeight - head;
  if (i * rowHeight < viewport.scrollTop) viewport.scrollTop = i * rowHeight;
  else if ((i + 1) * rowHeight > viewport.scrollTop + view) viewport.scrollTop = (i + 1) * rowHeight - view;
}

// The chosen rows' own values, fetched where not yet shown.
async function selectedRows() {
  const out = [];
  for (const [a, b] of state.selection) {
    await fetchRange(a, b + 1);
    for (let i = a; i <= b; ++i) { const row = rowAt(i); if (row) out.push(row); }
  }
  return out;
}

const SUMMED_ROWS_MOST = 20000;
let summaryAsked = 0;
async function updateSummary() {
  const asked = ++summaryAsked;
  const count = selectionCount();
  const noun = (n) => n + (n === 1 ? ' track' : ' tracks');
  if (!state.selectedKey) { summaryEl.textContent = ''; return; }
  if (!count) { summaryEl.textContent = noun(state.total); return; }
  // A length needs every chosen row's time: past this many, the count alone.
  if (count > SUMMED_ROWS_MOST) { summaryEl.textContent = noun(count) + ' \u2014 chosen of ' + state.total; return; }
  let rowsChosen;
  try { rowsChosen = await selectedRows(); } catch { return; }
  if (asked !== summaryAsked) return;
  const seconds = rowsChosen.reduce((s, row) => s + (Number(value(row, 'time')) || 0), 0);
  summaryEl.textContent = noun(count) + ', ' + formatLength(seconds) + ' \u2014 chosen of ' + state.total;
}

// ---- the chosen track's details and artwork ----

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

const validTrack = (track) => /^[0-9A-Za-z]{1,32}$/.test(track || '');

async function showArtwork(track) {
  const asked = ++artworkAsked;
  if (!validTrack(track)) { noArtwork('No track chosen'); return; }
  const size = Math.round(240 * (window.devicePixelRatio || 1));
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

// A track's own record (/api/track), asked once per list of the tree.
const trackInfo = new Map();  // id -> Promise of the record, or null when the server has none
function trackRecord(id) {
  if (!trackInfo.has(id)) trackInfo.set(id, apiJson('/api/track', { id }).catch(() => null));
  return trackInfo.get(id);
}

let detailsAsked = 0;
async function showDetails(i) {
  const asked = ++detailsAsked;
  const row = rowAt(i);
  const id = row ? String(value(row, 'id') ?? '') : '';
  showArtwork(id);
  const record = validTrack(id) ? await trackRecord(id) : null;
  if (asked !== detailsAsked) return;
  // Without the server's record, what the row itself shows.
  const info = record || {
    title: value(row, 'name'), artist: value(row, 'artist'), album: value(row, 'album'), year: value(row, 'year'),
    genre: value(row, 'genre'), time: value(row, 'time'), kind: value(row, 'kind'), rating: value(row, 'rating'),
    plays: value(row, 'plays'),
  };
  $('detail-title').textContent = info.title == null ? '' : String(info.title);
  const facts = [
    ['Artist', info.artist], ['Album', info.album], ['Year', info.year], ['Genre', info.genre],
    ['Time', formatTime(info.time)], ['Kind', info.kind], ['Size', formatSize(info.size)],
    ['Rating', formatRating(info.rating)], ['Plays', info.plays], ['Location', info.location],
  ];
  const list = [];
  for (const [name, v] of facts) {
    if (v == null || v === '') continue;
    const dt = document.createElement('dt');
    dt.textContent = name;
    const dd = document.createElement('dd');
    dd.textContent = String(v);
    list.push(dt, dd);
  }
  if (record && 'present' in record) {
    const dt = document.createElement('dt');
    dt.textContent = 'File';
    const dd = document.createElement('dd');
    dd.textContent = record.present ? 'There' : 'Missing: not found at its location';
    if (!record.present) dd.className = 'missing';
    dd.id = 'file-present';
    list.push(dt, dd);
  }
  $('facts').replaceChildren(...list);
  document.body.dataset.details = id;
  updatePlayerButtons();
}

// ---- a preview player for the chosen track, in the table's order ----

const player = { track: null, index: null, element: null, askedAt: 0 };
const playButton = $('play'), playerNote = $('player-note');

function noteOnPlayer(text, bad) {
  playerNote.textContent = text;
  playerNote.classList.toggle('bad', Boolean(bad));
}

function updatePlayerButtons() {
  const hasRow = state.cursor != null || player.index != null;
  playButton.disabled = !hasRow;
  const at = player.index != null ? player.index : state.cursor;
  $('prev').disabled = at == null || at <= 0;
  $('next').disabled = at == null || at >= state.total - 1;
  const playing = player.element && !player.element.paused;
  playButton.setAttribute('aria-label', playing ? 'Pause' : 'Play');
  playButton.textContent = playing ? '\u23f8\ufe0e' : '\u25b6\ufe0e';
}

function mediaElement(video) {
  const tag = video ? 'video' : 'audio';
  if (player.element && player.element.tagName.toLowerCase() === tag) return player.element;
  if (player.element) { player.element.pause(); player.element.removeAttribute('src'); player.element.load(); }
  const el = document.createElement(tag);
  el.id = 'media';
  el.controls = true;
  el.preload = 'auto';
  el.addEventListener('playing', () => {
    if (player.askedAt) document.body.dataset.playMs = String(Math.round(performance.now() - player.askedAt));
    player.askedAt = 0;
    document.body.dataset.playing = player.track || '';
    noteOnPlayer('');
    updatePlayerButtons();
  });
  el.addEventListener('pause', updatePlayerButtons);
  el.addEventListener('ended', () => { if (player.index != null && player.index < state.total - 1) playIndex(player.index + 1); });
  el.addEventListener('error', () => {
    if (!el.getAttribute('src')) return;
    const why = { 1: 'it was stopped', 2: 'the file could not be read over the network', 3: 'its data could not be decoded',
                  4: 'the browser cannot play this format' }[el.error && el.error.code] || 'of an error';
    noteOnPlayer('Could not play this track: ' + why + '.', true);
    document.body.dataset.playError = String(el.error ? el.error.code : 0);
  });
  $('media-slot').replaceChildren(el);
  player.element = el;
  return el;
}

// Plays row i of the list: its file from the server, if the browser can play its format.
async function playIndex(i) {
  if (i == null || i < 0 || i >= state.total) return;
  player.askedAt = performance.now();
  let row;
  try { row = await rowAtLoaded(i); } catch { return; }
  const id = row ? String(value(row, 'id') ?? '') : '';
  if (!validTrack(id)) return;
  player.index = i;
  player.track = id;
  delete document.body.dataset.playError;
  if (state.cursor !== i) {
    state.selection = [[i, i]];
    state.anchor = state.cursor = i;
    scrollToRow(i);
    updateSummary();
    showDetails(i);
  }
  renderRows();
  const record = await trackRecord(id);
  if (player.track !== id) return;
  const kind = (record && record.kind) || value(row, 'kind') || 'this kind of';
  if (!record || !record.media) { noteOnPlayer('The server offers no preview of this track.', true); return; }
  if (record.present === false) { noteOnPlayer('The file is missing, so there is nothing to play.', true); return; }
  const mime = record.mime || '';
  const video = mime.startsWith('video/');
  const el = mediaElement(video);
  if (record.playable === false || (mime && el.canPlayType(mime) === '')) {
    el.removeAttribute('src');
    noteOnPlayer('This browser cannot play ' + kind + (mime ? ' (' + mime + ')' : '') + ' files. Open it in Melvano instead.', true);
    document.body.dataset.playError = 'format';
    updatePlayerButtons();
    return;
  }
  noteOnPlayer('Loading\u2026');
  el.src = record.media;
  try { await el.play(); } catch (err) {
    if (player.track === id && err.name === 'NotAllowedError') noteOnPlayer('Press play to listen.');
  }
  updatePlayerButtons();
}

function togglePlay() {
  const el = player.element;
  if (el && el.getAttribute('src') && player.index === (state.cursor ?? player.index)) {
    if (el.paused) el.play().catch(() => {}); else el.pause();
  } else playIndex(state.cursor != null ? state.cursor : 0);
}

playButton.addEventListener('click', togglePlay);
$('prev').addEventListener('click', () => playIndex((player.index ?? state.cursor ?? 1) - 1));
$('next').addEventListener('click', () => playIndex((player.index ?? state.cursor ?? -1) + 1));

// Space plays and pauses, unless it is typing, or pressing a control that has it.
document.addEventListener('keydown', (e) => {
  if (e.key !== ' ' || e.defaultPrevented || e.ctrlKey || e.altKey || e.metaKey) return;
  const t = e.target;
  if (t.closest && t.closest('input, textarea, select, button, [contenteditable], [role=menu], [role=treeitem], [role=columnheader], .tile')) return;
  e.preventDefault();
  togglePlay();
});

// ---- albums: the group's albums as a grid of covers, only the rows in view made ----

const albumsEl = $('albums'), tilesEl = $('album-tiles');
const albums = { list: [], token: 0, columns: 1, tile: 180, height: 224 };

// Covers come as blobs (the token is in a header); a bounded number of them is kept.
const COVERS_KEPT = 600;
const covers = new Map();  // "track/size" -> Promise of a blob: address or null, oldest first
function coverAddress(track, size) {
  const key = track + '/' + size;
  let promise = covers.get(key);
  if (promise) { covers.delete(key); covers.set(key, promise); return promise; }
  promise = api('/artwork/' + track + '.png', { size })
    .then(async (res) => (res.ok ? URL.createObjectURL(await res.blob()) : null), () => null);
  covers.set(key, promise);
  while (covers.size > COVERS_KEPT) {
    const [oldKey, old] = covers.entries().next().value;
    covers.delete(oldKey);
    old.then((address) => { if (address) URL.revokeObjectURL(address); });
  }
  return promise;
}

const coverWatch = new IntersectionObserver((entries) => {
  for (const entry of entries) {
    if (!entry.isIntersecting) continue;
    const img = entry.target;
    coverWatch.unobserve(img);
    const { cover, size } = img.dataset;
    if (!cover) continue;
    coverAddress(cover, size).then((address) => {
      if (img.dataset.cover !== cover) return;
      if (address) { img.src = address; img.dataset.loaded = cover; }
    });
  }
}, { root: albumsEl, rootMargin: '200px 0px' });

function setView(view) {
  state.view = view;
  $('view-tracks').setAttribute('aria-pressed', String(view === 'tracks'));
  $('view-albums').setAttribute('aria-pressed', String(view === 'albums'));
  const showAlbums = view === 'albums' && !state.album;
  albumsEl.hidden = !showAlbums;
  grid.hidden = showAlbums;
  $('album-crumb').hidden = !state.album;
  $('columns').disabled = showAlbums || !state.selectedKey;
  document.body.dataset.view = showAlbums ? 'albums' : 'tracks';
}

$('view-tracks').addEventListener('click', () => {
  state.album = null;
  setView('tracks');
  applyColumns();
  loadList();
});
$('view-albums').addEventListener('click', () => {
  if (state.view === 'albums' && !state.album) return;
  state.album = null;
  setView('albums');
  applyColumns();
  loadAlbums();
});

async function loadAlbums() {
  const asked = ++albums.token;
  setView('albums');
  const started = performance.now();
  let answer;
  try { answer = await apiJson('/api/albums', { group: state.selectedKey }); } catch (err) {
    if (asked === albums.token) { albums.list = []; layoutAlbums(); setStatus(String(err.message)); }
    return;
  }
  if (asked !== albums.token) return;
  albums.list = Array.isArray(answer.albums) ? answer.albums : [];
  albumsEl.scrollTop = 0;
  layoutAlbums();
  tilesEl.getBoundingClientRect();
  document.body.dataset.albumsReady = String(asked);
  document.body.dataset.albumsMs = String(Math.round(performance.now() - started));
  setStatus(albums.list.length + (albums.list.length === 1 ? ' album' : ' albums'));
  summaryEl.textContent = albums.list.length + (albums.list.length === 1 ? ' album' : ' albums');
}

function layoutAlbums() {
  if (albumsEl.hidden) return;
  const width = albumsEl.clientWidth || 600;
  albums.columns = Math.max(2, Math.floor(width / (narrow.matches ? 150 : 180)));
  albums.tile = Math.floor(width / albums.columns);
  albums.height = albums.tile + 40;
  tilesEl.style.height = (Math.ceil(albums.list.length / albums.columns) * albums.height) + 'px';
  tilesEl.replaceChildren();
  renderAlbums();
}

let albumFrameAsked = false;
function renderAlbums() {
  albumFrameAsked = false;
  const { columns: cols, tile, height, list } = albums;
  const firstRow = Math.max(0, Math.floor(albumsEl.scrollTop / height) - 1);
  const lastRow = Math.ceil((albumsEl.scrollTop + albumsEl.clientHeight) / height) + 1;
  const first = firstRow * cols, last = Math.min(list.length, lastRow * cols);
  const count = Math.max(0, last - first);
  const size = Math.round(tile * (window.devicePixelRatio || 1));
  while (tilesEl.childElementCount < count) {
    const div = document.createElement('div');
    div.className = 'tile';
    div.setAttribute('role', 'listitem');
    div.tabIndex = 0;
    const img = document.createElement('img');
    img.className = 'cover';
    img.alt = '';
    const title = document.createElement('span');
    title.className = 'title';
    const artist = document.createElement('span');
    artist.className = 'artist';
    div.append(img, title, artist);
    tilesEl.append(div);
  }
  while (tilesEl.childElementCount > count) tilesEl.lastElementChild.remove();
  let div = tilesEl.firstElementChild;
  for (let i = first; i < last; ++i, div = div.nextElementSibling) {
    const album = list[i];
    if (div.dataset.index === String(i) && div.dataset.size === String(size)) continue;
    div.dataset.index = String(i);
    div.dataset.size = String(size);
    div.dataset.key = String(album.key);
    div.style.left = ((i % cols) * tile) + 'px';
    div.style.top = (Math.floor(i / cols) * height) + 'px';
    div.style.width = tile + 'px';
    div.style.height = height + 'px';
    const [img, title, artist] = div.children;
    title.textContent = album.title == null || album.title === '' ? 'Unknown Album' : String(album.title);
    artist.textContent = [album.artist, album.year].filter((x) => x != null && x !== '').join(' \u00b7 ');
    div.title = title.textContent + (artist.textContent ? ' \u2014 ' + artist.textContent : '');
    const cover = album.cover != null && validTrack(String(album.cover)) ? String(album.cover) : '';
    if (img.dataset.cover !== cover || img.dataset.size !== String(size)) {
      img.removeAttribute('src');
      delete img.dataset.loaded;
      img.dataset.cover = cover;
      img.dataset.size = String(size);
      coverWatch.unobserve(img);
      if (cover) coverWatch.observe(img);
    }
  }
}

albumsEl.addEventListener('scroll', () => {
  if (!albumFrameAsked) { albumFrameAsked = true; requestAnimationFrame(renderAlbums); }
});
new ResizeObserver(() => layoutAlbums()).observe(albumsEl);

function openAlbum(i) {
  const album = albums.list[i];
  if (!album) return;
  state.album = { key: String(album.key), title: album.title == null ? '' : String(album.title) };
  $('album-name').textContent = state.album.title || 'Unknown Album';
  setView('albums');
  applyColumns();
  loadList();
}

function closeAlbum() {
  state.album = null;
  setView('albums');
  applyColumns();
  if (!albums.list.length) loadAlbums();
  else layoutAlbums();
  document.body.dataset.albumsReady = String(albums.token);
}
$('album-back').addEventListener('click', closeAlbum);

tilesEl.addEventListener('click', (e) => {
  const tile = e.target.closest('.tile');
  if (tile) openAlbum(Number(tile.dataset.index));
});
tilesEl.addEventListener('keydown', (e) => {
  const tile = e.target.closest('.tile');
  if (tile && (e.key === 'Enter' || e.key === ' ')) { e.preventDefault(); openAlbum(Number(tile.dataset.index)); }
});

// ---- search as the user types ----

// The server makes a group's search keys on its first search: asked for as the search
// field gets the focus, they are there by the first keystroke.
let searchWarmed = null;
searchEl.addEventListener('focus', () => {
  if (!state.selectedKey || searchWarmed === state.selectedKey) return;
  searchWarmed = state.selectedKey;
  api('/api/objects', { group: state.selectedKey, q: 'a', limit: 0 }).catch(() => { searchWarmed = null; });
});

let searchTimer = 0;
searchEl.addEventListener('input', () => {
  clearTimeout(searchTimer);
  state.typedAt = performance.now();
  searchTimer = setTimeout(() => {
    state.query = searchEl.value;
    if (!state.selectedKey) return;
    // Searching lists tracks, whatever view was shown.
    if (state.view === 'albums' && !state.album) { state.view = 'tracks'; setView('tracks'); }
    loadList();
  }, 30);
});

// ---- menus: the plug-in's context menus, and the page's own ----

let menuReturn = null;  // what had the focus before the menu opened
// Closed by a key or a choice, the focus goes back where it was; by a click elsewhere, it
// stays where that click put it.
function closeMenu(refocus) {
  if (menuEl.hidden) return;
  menuEl.hidden = true;
  menuEl.replaceChildren();
  if (refocus && menuReturn && menuReturn.isConnected) menuReturn.focus();
  menuReturn = null;
}

// items: { title, enabled, checked (for a check item), keepOpen, run(li) }, or 'rule'.
function showMenu(x, y, title, items) {
  menuReturn = document.activeElement;
  const list = [];
  if (title) {
    const li = document.createElement('li');
    li.className = 'title';
    li.setAttribute('role', 'presentation');
    li.textContent = title;
    list.push(li);
  }
  for (const item of items) {
    const li = document.createElement('li');
    if (item === 'rule') {
      li.className = 'rule';
      li.setAttribute('role', 'separator');
      list.push(li);
      continue;
    }
    li.setAttribute('role', item.checked === undefined ? 'menuitem' : 'menuitemcheckbox');
    if (item.checked !== undefined) li.setAttribute('aria-checked', String(item.checked));
    li.tabIndex = -1;
    li.textContent = item.title;
    if (item.enabled === false) li.setAttribute('aria-disabled', 'true');
    li.addEventListener('click', (e) => {
      e.stopPropagation();
      if (item.enabled === false) return;
      if (!item.keepOpen) closeMenu(true);
      item.run(li);
    });
    list.push(li);
  }
  menuEl.replaceChildren(...list);
  menuEl.hidden = false;
  // Kept inside the window, even opened at its edge.
  const r = menuEl.getBoundingClientRect();
  menuEl.style.left = Math.max(0, Math.min(x, innerWidth - r.width)) + 'px';
  menuEl.style.top = Math.max(0, Math.min(y, innerHeight - r.height)) + 'px';
  const firstItem = menuEl.querySelector('[role^=menuitem]');
  if (firstItem) firstItem.focus();
}

// The arrow keys, Home and End move through the menu; Enter or Space acts; Escape closes.
menuEl.addEventListener('keydown', (e) => {
  const items = [...menuEl.querySelectorAll('[role^=menuitem]')];
  const at = items.indexOf(document.activeElement);
  let next = -1;
  switch (e.key) {
    case 'ArrowDown': next = (at + 1) % items.length; break;
    case 'ArrowUp': next = (at - 1 + items.length) % items.length; break;
    case 'Home': next = 0; break;
    case 'End': next = items.length - 1; break;
    case 'Enter': case ' ': if (at >= 0) items[at].click(); break;
    case 'Escape': closeMenu(true); break;
    case 'Tab': closeMenu(); return;
    default: return;
  }
  e.preventDefault();
  e.stopPropagation();
  if (next >= 0 && items.length) items[next].focus();
});

async function openMenu(x, y, params, extra) {
  let menu;
  try { menu = await apiJson('/api/menu', params); } catch (err) {
    if (!extra) { showMessage(String(err.message)); return; }
    menu = { title: '', items: [] };
  }
  const items = menu.items.map((item) => ({
    title: item.title, enabled: item.enabled, run: () => perform(params, item.index, item.title),
  }));
  if (extra && extra.length) items.push(...(items.length ? ['rule'] : []), ...extra);
  showMenu(x, y, menu.title, items);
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

// A row's menu acts on the chosen rows: the row it opens on joins them unless it is one.
rowsEl.addEventListener('contextmenu', (e) => {
  const div = e.target.closest('.row');
  if (!div || !div.dataset.track) return;
  e.preventDefault();
  const i = indexOfRow(div);
  if (!isSelected(i)) chooseIndex(i);
  const count = selectionCount();
  openMenu(e.clientX, e.clientY, { group: state.selectedKey, track: div.dataset.track }, [
    { title: 'Play', run: () => playIndex(i) },
    { title: count === 1 ? 'Copy' : 'Copy ' + count + ' tracks', run: () => copySelection() },
  ]);
});

document.addEventListener('click', (e) => { if (!menuEl.contains(e.target)) closeMenu(); });
document.addEventListener('keydown', (e) => { if (e.key === 'Escape') closeMenu(); });

// ---- copy and export ----

function save(blob, name) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

// The name a download's Content-Disposition gives, else the fallback.
function dispositionName(res, fallback) {
  const header = res.headers.get('Content-Disposition') || '';
  const star = /filename\*=UTF-8''([^;]+)/i.exec(header);
  let name = '';
  try { if (star) name = decodeURIComponent(star[1]); } catch { /* the plain one */ }
  if (!name) { const plain = /filename="([^"]*)"/i.exec(header); if (plain) name = plain[1]; }
  name = name.replace(/[\/\\\u0000-\u001f]/g, '_').trim();
  return name || fallback;
}

async function download(format, tracks) {
  const params = new URLSearchParams({ group: state.selectedKey, format });
  for (const id of tracks || []) params.append('track', id);
  const res = await api('/api/copy', params, 'POST');
  if (!res.ok) { showMessage(await errorText(res)); return; }
  save(await res.blob(), format === 'library' ? 'Library.xml' : 'Pasteboard.plist');
}

// The chosen rows, or the whole group when none (or all) are chosen.
async function copySelection() {
  const count = selectionCount();
  let tracks = [];
  if (count && count < state.total) {
    try { tracks = (await selectedRows()).map((row) => String(value(row, 'id'))).filter(validTrack); } catch (err) {
      showMessage(String(err.message));
      return;
    }
  }
  await download('pasteboard', tracks);
  showMessage(tracks.length ? 'Copied ' + tracks.length + (tracks.length === 1 ? ' track' : ' tracks') : 'Copied the playlist');
}

$('copy').addEventListener('click', () => copySelection());

const EXPORTS = [
  { format: 'm3u8', title: 'M3U8 playlist (.m3u8)' },
  { format: 'xspf', title: 'XSPF playlist (.xspf)' },
  { format: 'plist', title: 'Property list (.plist)' },
];

async function exportAs(format) {
  let res;
  try { res = await api('/api/export', { group: state.selectedKey, format }); } catch (err) {
    showMessage(String(err.message));
    return;
  }
  if (!res.ok) {
    showMessage(res.status === 404 ? 'This server cannot export playlists yet.' : await errorText(res));
    return;
  }
  const base = (state.node && state.node.name ? String(state.node.name) : 'Playlist');
  save(await res.blob(), dispositionName(res, base + '.' + format));
}

$('export').addEventListener('click', (e) => {
  e.stopPropagation();
  const r = e.currentTarget.getBoundingClientRect();
  showMenu(r.left, r.bottom + 2, 'Export the playlist', [
    ...EXPORTS.map(({ format, title }) => ({ title, run: () => exportAs(format) })),
    'rule',
    { title: 'The whole library (.xml)', run: () => download('library') },
  ]);
});

// ---- the live tree ----

function findById(id) {
  if (id == null) return null;
  for (const row of rows) if (row.node.id === id) return row.node.key;
  return null;
}

async function loadTree() {
  const tree = await apiJson('/api/tree');
  renderTree(tree);
  trackInfo.clear();
  const key = findById(state.selectedId);
  if (key) selectGroup(key, { keepQuery: true });
  else {
    state.selectedKey = null;
    state.node = null;
    state.total = 0;
    rowsEl.replaceChildren();
    for (const id of ['search', 'copy', 'export', 'columns', 'view-tracks', 'view-albums']) $(id).disabled = true;
    setView('tracks');
    showEmpty();
    updateSummary();
  }
  if (rows.length && !tabItem) { tabItem = rows[0].li; tabItem.tabIndex = 0; }
  document.body.dataset.treeReady = String(tree.generation);
}

const RETRY_FIRST_MS = 1000, RETRY_MOST_MS = 30000;
async function followEvents() {
  // fetch rather than EventSource, so that the stream carries the token header too.
  let retryMs = RETRY_FIRST_MS;
  for (;;) {
    try {
      const res = await api('/api/events');
      if (!res.ok || !res.body) throw new Error('no event stream');
      const reader = res.body.pipeThrough(new TextDecoderStream()).getReader();
      let buffer = '';
      for (;;) {
        const { value: chunk, done } = await reader.read();
        if (done) break;
        buffer += chunk;
        let end;
        while ((end = buffer.indexOf('\n\n')) >= 0) {
          const event = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const generation = (/^data: (\d+)$/m.exec(event) || [])[1];
          if (connectionLost) setConnection(false);
          retryMs = RETRY_FIRST_MS;
          // A tree published before the stream began shows in its first event.
          if (generation && generation !== document.body.dataset.generation) await loadTree();
          if (generation) document.body.dataset.streamGeneration = generation;
        }
      }
    } catch (err) {
      // The server went away or refused: said on the page below.
    }
    // Tried again later each time, up to half a minute.
    setConnection(true, retryMs);
    await new Promise((resolve) => setTimeout(resolve, retryMs));
    retryMs = Math.min(RETRY_MOST_MS, retryMs * 2);
  }
}

layoutChanged();
setView('tracks');
if (!token) {
  problemEl.hidden = false;
  problemEl.textContent = 'This page needs the address that ovbrowse serve printed: each such address opens ' +
    'the page once, in one tab. Start ovbrowse serve again for a new one.';
} else loadTree().then(followEvents, (err) => {
  problemEl.hidden = false;
  problemEl.textContent = 'The library could not be read: ' + err.message;
});
