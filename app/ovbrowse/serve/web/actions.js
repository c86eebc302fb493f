// ovbrowse serve: search, the context menus and the page's own, copy and export.
'use strict';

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
function openRowMenu(div, x, y) {
  const i = indexOfRow(div);
  if (!isSelected(i)) chooseIndex(i);
  const count = selectionCount();
  openMenu(x, y, { group: state.selectedKey, track: div.dataset.track }, [
    { title: 'Play', run: () => playIndex(i) },
    { title: count === 1 ? 'Copy' : 'Copy ' + count + ' tracks', run: () => copySelection() },
  ]);
}

// From the keyboard (the menu key, Shift+F10) the menu opens on the cursor's row.
grid.addEventListener('contextmenu', (e) => {
  const div = e.target.closest('#rows .row') ||
    (e.target === grid && state.cursor != null ? rowsEl.querySelector(`[aria-rowindex="${state.cursor + 2}"]`) : null);
  if (!div || !div.dataset.track) return;
  e.preventDefault();
  const r = div.getBoundingClientRect();
  const fromKeys = e.target === grid;
  openRowMenu(div, fromKeys ? r.left + 24 : e.clientX, fromKeys ? r.bottom : e.clientY);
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
