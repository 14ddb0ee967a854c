// Serves the web build's site folder on this machine only (127.0.0.1), with
// the headers the page needs: cross-origin isolation (COOP and COEP) and the
// right type for .wasm. Only files inside the folder are served.
//
//   node serve.mjs SITE_DIR [PORT]      (PORT 0: any free port; default 8080)
//
// Prints "serving SITE_DIR at http://127.0.0.1:PORT/" once it listens.
import { createServer } from 'node:http';
import { createReadStream, realpathSync, statSync } from 'node:fs';
import { extname, join, resolve, sep } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml',
};

export function serve(siteDir, port = 8080, host = '127.0.0.1') {
  const root = realpathSync(resolve(siteDir));
  const server = createServer((req, res) => {
    const headers = {
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'Cache-Control': 'no-cache',
    };
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400, headers).end('bad path\n');
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    // The file's real place must be inside the site folder: no "..", no
    // link out of it.
    let file;
    try {
      file = realpathSync(join(root, path));
      if (file !== root && !file.startsWith(root + sep)) throw new Error('outside');
      if (!statSync(file).isFile()) throw new Error('not a file');
    } catch {
      res.writeHead(404, headers).end('not found\n');
      return;
    }
    headers['Content-Type'] = types[extname(file)] ?? 'application/octet-stream';
    headers['Content-Length'] = statSync(file).size;
    res.writeHead(200, headers);
    createReadStream(file).pipe(res);
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => ok(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [siteDir, port = '8080'] = process.argv.slice(2);
  if (!siteDir) {
    console.error('serve.mjs: usage: node serve.mjs SITE_DIR [PORT]');
    process.exit(2);
  }
  const n = Number(port);
  if (!Number.isInteger(n) || n < 0 || n > 65535) {
    console.error(`serve.mjs: port '${port}' is not a number from 0 to 65535`);
    process.exit(2);
  }
  try {
    const server = await serve(siteDir, n);
    console.log(`serving ${siteDir} at http://127.0.0.1:${server.address().port}/`);
  } catch (e) {
    console.error(`serve.mjs: ${siteDir}: ${e.message}`);
    process.exit(2);
  }
}
