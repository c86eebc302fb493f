// ovbrowse serve: the table of the chosen group's tracks, what it says when empty, and the rows chosen.
'use strict';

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
