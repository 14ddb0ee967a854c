// The page's figures in headless chromium with a fake camera playing CLIP
// (scripts/web.sh figures; a measure, not a test): the time from opening
// index.html?camera (a new browser, nothing kept) to the first camera
// picture drawn, and the main thread's time per frame of the run from the
// camera, its detection on the worker thread.
//
//   node page_figures.mjs SITE_DIR CLIP.y4m SCENE [SECONDS]
import { openBrowser } from './browser_run.mjs';
import { serve } from '../../apps/web/serve.mjs';

const [site, clip, scene, seconds = '5'] = process.argv.slice(2);
if (!scene) {
  console.error('page_figures.mjs: usage: node page_figures.mjs SITE_DIR CLIP.y4m SCENE [SECONDS]');
  process.exit(2);
}
const server = await serve(site, 0);
const browser = await openBrowser([`--use-file-for-fake-video-capture=${clip}`]);
try {
  const tab = await browser.newPage();
  tab.on('pageerror', e => console.error(`page error: ${e.message}`));
  // Frame times from the program's first frame on.
  await tab.evaluateOnNewDocument(() => {
    window.frameTimes = [];
    const listen = () => window.arbookReady ? window.arbookReady.then(M => { M.onFrameTime = ms => window.frameTimes.push(ms); })
                                            : setTimeout(listen, 1);
    listen();
  });
  await tab.goto(`http://127.0.0.1:${server.address().port}/index.html?camera&scene=${encodeURIComponent(scene)}`);
  await tab.waitForFunction(() => globalThis.arbookCamera?.firstDrawnAt !== null, { timeout: 30000 });
  const first = await tab.evaluate(() => arbookCamera.firstDrawnAt);
  await tab.waitForFunction(() => window.frameTimes.length > 0, { timeout: 60000 });
  const firstFrame = await tab.evaluate(() => performance.now());
  await new Promise(ok => setTimeout(ok, Number(seconds) * 1000));
  const times = (await tab.evaluate(() => window.frameTimes)).sort((a, b) => a - b);
  const at = q => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  const mean = times.reduce((s, t) => s + t, 0) / times.length;
  console.log(`first camera picture drawn: ${first.toFixed(0)} ms after opening the page ` +
              `(the program's first frame at ${firstFrame.toFixed(0)} ms)`);
  console.log(`frame on the main thread: median ${at(0.5).toFixed(2)} ms, mean ${mean.toFixed(2)} ms, ` +
              `90th ${at(0.9).toFixed(2)} ms, worst ${times[times.length - 1].toFixed(2)} ms over ${times.length} frames`);
} finally {
  await browser.close();
  server.close();
}
