// Runs one arbook command in the web build's page, in headless chromium, as
// the command line would run it here:
//
//   node browser_run.mjs SITE_DIR CONTENT_DIR ARGS...
//
// Paths inside CONTENT_DIR are read from the page's packed copy of it
// (/content); `--trace FILE` is written in the page and then copied to FILE
// here. The exit status, the output and the errors are the page's. puppeteer-
// core comes from ARBOOK_WEB_NODE (default build/web-node, scripts/deps-web.sh).
import { createRequire } from 'node:module';
import { writeFileSync } from 'node:fs';
import { relative, resolve, isAbsolute, sep } from 'node:path';
import { serve } from '../../apps/web/serve.mjs';

export async function openBrowser(extraArgs = []) {
  const nodeDir = process.env.ARBOOK_WEB_NODE ?? new URL('../../build/web-node', import.meta.url).pathname;
  const require = createRequire(resolve(nodeDir, 'package.json'));
  const puppeteer = require('puppeteer-core');
  return puppeteer.launch({
    executablePath: process.env.ARBOOK_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
           '--autoplay-policy=no-user-gesture-required', ...extraArgs, ...(process.env.ARBOOK_CHROMIUM_ARGS ?? '').split(' ').filter(Boolean)],
  });
}

// The command's arguments with host paths inside the content folder turned
// into the page's; null and a message when a path points elsewhere.
function pageArgs(content, args) {
  const out = [];
  let trace = null;
  for (let i = 0; i < args.length; ++i) {
    const a = args[i];
    if (a === '--trace' && i + 1 < args.length) {
      trace = args[++i];
      out.push(a, '/tmp/trace.jsonl');
      continue;
    }
    if (isAbsolute(a)) {
      const rel = relative(content, a);
      if (rel.startsWith('..') || isAbsolute(rel)) return { error: `${a}: not inside the content folder ${content}` };
      out.push(rel === '' ? '/content' : '/content/' + rel.split(sep).join('/'));
      continue;
    }
    out.push(a);
  }
  return { args: out, trace };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [site, content, ...args] = process.argv.slice(2);
  if (!site || !content) {
    console.error('browser_run.mjs: usage: node browser_run.mjs SITE_DIR CONTENT_DIR ARGS...');
    process.exit(2);
  }
  const mapped = pageArgs(resolve(content), args);
  if (mapped.error) {
    console.error(`browser_run.mjs: ${mapped.error}`);
    process.exit(2);
  }
  const server = await serve(site, 0);
  const browser = await openBrowser();
  let code = 70;
  try {
    const page = await browser.newPage();
    page.on('pageerror', e => console.error(`page error: ${e.message}`));
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    await page.waitForFunction(() => typeof window.arbookRun === 'function');
    const r = await page.evaluate(a => window.arbookRun(a), mapped.args);
    if (r.out) console.log(r.out);
    if (r.err) console.error(r.err);
    if (mapped.trace && r.trace !== null) writeFileSync(mapped.trace, r.trace);
    code = r.status;
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(code);
}
