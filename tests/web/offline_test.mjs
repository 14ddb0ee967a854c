// The installed page without a network, in headless chromium: after one
// visit that opens a book, the server stops, and the page loads again from
// its service worker and runs the book. Every request the page makes, in
// both visits, goes to the page's own server: the app sends nothing anywhere.
//
//   node offline_test.mjs SITE_DIR
import { openBrowser } from './browser_run.mjs';
import { serve } from '../../apps/web/serve.mjs';

const [site] = process.argv.slice(2);
if (!site) {
  console.error('offline_test.mjs: usage: node offline_test.mjs SITE_DIR');
  process.exit(2);
}
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };
const command = ['run', '--content', '/content', '--scene', 'Fruits', '--frames', '5', '--quiet'];

const server = await serve(site, 0);
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await openBrowser();
try {
  const tab = await browser.newPage();
  tab.on('pageerror', e => failures.push(`page error: ${e.message}`));
  tab.on('request', r => {
    if (!r.url().startsWith(origin + '/')) failures.push(`the page asked for ${r.url()}`);
  });
  const visit = async when => {
    await tab.waitForFunction(() => typeof window.arbookRun === 'function');
    const r = await tab.evaluate(c => window.arbookRun(c), command).catch(e => ({ status: null, err: e.message }));
    check(r.status === 0, `${when}: the run's status is ${r.status}: ${r.err}`);
  };
  await tab.goto(`${origin}/index.html`);
  await visit('online');
  // The worker has kept the app once it is active and the packs are in.
  await tab.evaluate(() => { window.keptBy = Date.now() + 5000; return navigator.serviceWorker.ready; });
  const wanted = ['index.html', 'arbook.wasm', 'arbook.worker.js', 'packs/shell.pack', 'packs/common.pack',
                  'packs/Fruits.pack'];
  // Kept as they arrived, the last perhaps a moment after the run.
  const kept = await tab.waitForFunction(async w => {
    const urls = (await (await caches.open('arbook-v1')).keys()).map(r => r.url);
    return w.every(f => urls.some(u => u.endsWith('/' + f))) || Date.now() > window.keptBy ? urls : false;
  }, { polling: 50 }, wanted).then(h => h.jsonValue());
  for (const f of wanted) check(kept.some(u => u.endsWith('/' + f)), `not kept for offline: ${f}`);
  server.closeAllConnections();
  await new Promise(ok => server.close(ok));
  const down = await fetch(`${origin}/index.html`).then(() => false, () => true);
  check(down, 'the server still answers');
  await tab.reload();
  await visit('offline');
  check(await tab.evaluate(() => crossOriginIsolated), 'offline, the page is not cross-origin isolated');
} finally {
  await browser.close();
  server.close();
}
for (const f of failures) console.error(`offline_test: ${f}`);
process.exit(failures.length ? 1 : 0);
