// ovbrowse serve: the preview player.
'use strict';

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
