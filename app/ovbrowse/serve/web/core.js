// ovbrowse serve: what every part of the page uses: its token, the server's answers, stored
// choices, the layout of its panes and its colour scheme.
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

// A picture fetched with the token header, as a blob: address; null when there is none.
function blobAddressOf(path, params) {
  return api(path, params).then(async (res) => (res.ok ? URL.createObjectURL(await res.blob()) : null), () => null);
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
