// ovbrowse serve: the live tree, and the page's start. The page's scripts are joined in
// order into one (app.js, see EmbedWebAssets.cmake), so that they share one scope; each
// puts library text into the page as text (textContent), never as markup.
'use strict';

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
