// ovbrowse serve: the groups' tree, one flat list of items with their levels.
'use strict';

// ---- the tree ----

// Pictures come with the token header, as blobs: an <img> address would need the token
// in it. One fetch per picture, shared by every row that shows it.
const blobs = new Map();  // path -> Promise of a blob: address, or null
function blobAddress(path) {
  if (!blobs.has(path)) {
    blobs.set(path, blobAddressOf(path));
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
