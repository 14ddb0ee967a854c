// The bundled content, packed per book (tools/pack_web_content.py): the
// shell's pack first, then each book's packs when the book is opened. A
// pack is fetched (the loading bar follows the bytes as they arrive), then
// its files are written under /content in the program's file system (the
// bar follows them too). globalThis.arbookPacks.
(() => {
  const MAGIC = 'ARBPACK1';
  const packs = {
    index: null,
    loaded: new Set(),

    async list() {
      if (!this.index) {
        const r = await fetch('packs/index.json');
        if (!r.ok) throw new Error(`packs/index.json: ${r.status} ${r.statusText}`);
        this.index = await r.json();
      }
      return this.index;
    },

    // The packs a scene needs, the shell's first; every pack for 'all'.
    async forScene(scene) {
      const index = await this.list();
      if (scene === 'all') return ['shell', ...Object.keys(index.packs).filter(n => n !== 'shell')];
      return ['shell', ...(index.scenes[scene] ?? [])];
    },

    // Fetches and writes the packs not loaded yet into M's file system;
    // progress(done, total, what) as bytes arrive and files are written
    // (each byte counts twice: fetched, then written).
    async load(M, names, progress = () => {}) {
      const index = await this.list();
      const wanted = names.filter(n => !this.loaded.has(n));
      for (const n of wanted) if (!index.packs[n]) throw new Error(`packs/index.json: no pack '${n}'`);
      const total = 2 * wanted.reduce((s, n) => s + index.packs[n].bytes, 0);
      let done = 0;
      progress(done, total, 'content');
      for (const n of wanted) {
        const info = index.packs[n];
        const kept = !(globalThis.caches && navigator.serviceWorker) || navigator.serviceWorker.controller;
        const r = await fetch('packs/' + info.file);
        if (!r.ok) throw new Error(`packs/${info.file}: ${r.status} ${r.statusText}`);
        const bytes = new Uint8Array(info.bytes);
        let at = 0;
        const reader = r.body.getReader();
        for (;;) {
          const { done: end, value } = await reader.read();
          if (end) break;
          if (at + value.length > bytes.length) throw new Error(`packs/${info.file}: longer than packs/index.json says`);
          bytes.set(value, at);
          at += value.length;
          done += value.length;
          progress(done, total, `downloading ${n}`);
        }
        if (at !== bytes.length) throw new Error(`packs/${info.file}: ${at} bytes, packs/index.json says ${bytes.length}`);
        // Before the service worker (sw.js) looks after the page's requests
        // (the first visit), the pack is kept for it by hand.
        if (!kept)
          await caches.open('arbook-v1').then(c => c.put(r.url, new Response(bytes))).catch(() => {});
        await this.unpack(M, info.file, bytes, written => progress(done + written, total, `loading ${n}`));
        done += bytes.length;
        this.loaded.add(n);
      }
      progress(total, total, 'content loaded');
    },

    // For the program's scene loads (apps/arbook/page_loop.cpp): how far the
    // packs the scene file at `path` needs have come, 0 to 1; the first ask
    // starts fetching them. 1 on a failure too, after saying why: the load
    // then fails on the missing file, naming it.
    arrival(path) {
      const files = this.index?.sceneFiles ?? {};
      const key = Object.keys(files).find(k => path === k || path.endsWith('/' + k));
      const names = key ? files[key].filter(n => !this.loaded.has(n)) : [];
      if (!names.length || !this.module) return 1;
      const id = names.join(' ');
      if (!this.arriving || this.arriving.id !== id) {
        const a = { id, got: 0, over: false };
        this.arriving = a;
        this.load(this.module, names, (done, total) => { a.got = total ? done / total : 1; this.onProgress?.(done, total, 'content'); })
          .catch(e => console.error(`arbook: ${e.message}`))
          .finally(() => { a.over = true; });
      }
      return this.arriving.over ? 1 : Math.min(this.arriving.got, 0.999);
    },

    // Writes a pack's files under /content; checked whole before the first
    // file is written, so a damaged pack leaves nothing half written.
    async unpack(M, name, bytes, progress) {
      const text = new TextDecoder();
      if (bytes.length < 12 || text.decode(bytes.subarray(0, 8)) !== MAGIC) throw new Error(`packs/${name}: not a content pack`);
      const headLength = new DataView(bytes.buffer, 8, 4).getUint32(0, true);
      let files;
      try {
        files = JSON.parse(text.decode(bytes.subarray(12, 12 + headLength)));
      } catch (e) {
        throw new Error(`packs/${name}: its index is damaged (${e.message})`);
      }
      let at = 12 + headLength;
      for (const [path, size] of files) {
        if (typeof path !== 'string' || path.split('/').some(p => p === '..' || p === '' || p === '.') ||
            !Number.isInteger(size) || size < 0)
          throw new Error(`packs/${name}: bad entry '${path}'`);
        at += size;
      }
      if (at !== bytes.length) throw new Error(`packs/${name}: its files take ${at} bytes of ${bytes.length}`);
      at = 12 + headLength;
      let lastYield = performance.now();
      for (const [path, size] of files) {
        const full = '/content/' + path;
        M.FS.mkdirTree(full.slice(0, full.lastIndexOf('/')));
        M.FS.writeFile(full, bytes.subarray(at, at + size));
        at += size;
        progress(at);
        // Let the page draw the bar now and then.
        if (performance.now() - lastYield > 30) {
          await new Promise(ok => setTimeout(ok, 0));
          lastYield = performance.now();
        }
      }
    },
  };
  globalThis.arbookPacks = packs;
})();
