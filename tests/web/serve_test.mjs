// serve.mjs serves regular files inside its folder only, with the headers
// the page needs. Run by CTest (web.serve).
import { mkdtempSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from '../../apps/web/serve.mjs';

const top = mkdtempSync(join(tmpdir(), 'arbook-serve-'));
const site = join(top, 'site');
mkdirSync(join(site, 'sub'), { recursive: true });
writeFileSync(join(site, 'index.html'), '<p>page</p>');
writeFileSync(join(site, 'arbook.wasm'), 'wasm');
writeFileSync(join(top, 'secret.txt'), 'outside');
symlinkSync(join(top, 'secret.txt'), join(site, 'out.txt'));

// The raw path is sent as given (no client-side clean-up of "..").
const get = path => new Promise((ok, fail) => {
  const req = request({ host: '127.0.0.1', port: server.address().port, path }, res => {
    let body = '';
    res.on('data', d => { body += d; });
    res.on('end', () => ok({ status: res.statusCode, headers: res.headers, body }));
  });
  req.on('error', fail);
  req.end();
});

const server = await serve(site, 0);
let failures = 0;
const expect = (what, ok) => { if (!ok) { console.error(`FAILED: ${what}`); ++failures; } };
try {
  const page = await get('/');
  expect('/ serves index.html', page.status === 200 && page.body === '<p>page</p>');
  expect('cross-origin isolation', page.headers['cross-origin-opener-policy'] === 'same-origin' &&
         page.headers['cross-origin-embedder-policy'] === 'require-corp');
  const wasm = await get('/arbook.wasm');
  expect('.wasm as application/wasm', wasm.status === 200 && wasm.headers['content-type'] === 'application/wasm');
  for (const path of ['/../secret.txt', '/%2e%2e/secret.txt', '/sub/../../secret.txt', '/out.txt', '/sub',
                      '/missing', '/%zz']) {
    const r = await get(path);
    expect(`${path} is refused (got ${r.status})`, r.status === 404 || r.status === 400);
    expect(`${path} shows nothing from outside`, !r.body.includes('outside'));
  }
} finally {
  server.close();
  rmSync(top, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
