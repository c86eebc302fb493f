// ovbrowse serve: the chosen group's albums as a grid of covers.
'use strict';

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
  promise = blobAddressOf('/artwork/' + track + '.png', { size });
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
