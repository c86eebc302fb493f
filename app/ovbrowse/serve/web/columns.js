// ovbrowse serve: the table's columns (chosen, sized and sorted per kind of group) and its values as shown.
'use strict';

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
