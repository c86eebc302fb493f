// ovbrowse serve: the chosen track's details and artwork.
'use strict';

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
