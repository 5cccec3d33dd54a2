// The console page in headless Chromium against a running set-up like scripts/run's: Steward, Gatehost and
// Worldhost on one loopback address of their own (their console ports are fixed), services in a temporary
// registry, Helmdesk serving its page on a free port. Writes a screenshot of the page into the artefact folder.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import dgram from 'node:dgram';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { chromium } from 'playwright-core';

const build = process.env.NYRA_BUILD_DIR_ROOT;
const source = process.env.NYRA_SOURCE_DIR;
const artefacts = process.env.HELMDESK_ARTEFACTS;
fs.mkdirSync(artefacts, { recursive: true });
const run = fs.mkdtempSync(path.join(artefacts, 'run-'));
const services = path.join(run, 'services');
const env = { ...process.env, NYRA_SERVICE_ROOT: services };
const servicectl = path.join(build, 'tools/servicectl/servicectl');
const started = [];
let helmdesk;
let browser;

function until(what, condition, limitMs = 60_000) {
  const end = Date.now() + limitMs;
  return (async () => {
    for (;;) {
      const value = await condition();
      if (value) return value;
      if (Date.now() > end) throw new Error('timed out waiting for ' + what);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  })();
}

// A GET with the Host header chosen by the caller (a name that an attacker's DNS could point here).
function getWithHost(url, host) {
  return new Promise((resolve, reject) => {
    const request = http.get(url, { headers: { Host: host } }, (response) => {
      response.resume();
      resolve(response.statusCode);
    });
    request.on('error', reject);
  });
}

function canListen(host, port) {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.once('error', () => resolve(false));
    server.listen(port, host, () => server.close(() => resolve(true)));
  });
}

// A loopback address on which the fixed console ports are free.
async function freeLoopbackAddress() {
  for (let i = 0; i < 50; ++i) {
    const host = `127.${50 + Math.floor(Math.random() * 150)}.${Math.floor(Math.random() * 250)}.${1 + Math.floor(Math.random() * 250)}`;
    if ((await canListen(host, 8888)) && (await canListen(host, 14400)) && (await canListen(host, 14600))) return host;
  }
  throw new Error('no free loopback address');
}

function freeUdpPort() {
  return new Promise((resolve) => {
    const socket = dgram.createSocket('udp4');
    socket.bind(0, '127.0.0.1', () => {
      const { port } = socket.address();
      socket.close(() => resolve(port));
    });
  });
}

// The program in its own folder with its configuration, as scripts/run deploys it.
function deploy(folder, program, config) {
  const target = path.join(run, folder);
  fs.mkdirSync(target, { recursive: true });
  const binary = path.join(target, path.basename(program));
  fs.copyFileSync(path.join(build, program), binary);
  fs.chmodSync(binary, 0o755);
  fs.writeFileSync(binary + '.cfg', config);
  return binary;
}

function servicectlRun(...args) {
  const result = spawnSync(servicectl, args, { env, encoding: 'utf8' });
  return { ok: result.status === 0, output: (result.stdout || '') + (result.stderr || '') };
}

function install(name, binary, ...args) {
  const result = spawnSync(binary, ['/INSTALL', ...args], { env, encoding: 'utf8', cwd: path.dirname(binary) });
  assert.equal(result.status, 0, `${name} /INSTALL: ${result.stdout}${result.stderr}`);
  started.push(name);
  const start = servicectlRun('start', name);
  assert.ok(start.ok, `${name} start: ${start.output}`);
  const wait = servicectlRun('wait', name, 'running', '60000');
  assert.ok(wait.ok, `${name} did not run: ${wait.output}\n${logOf(name)}`);
}

function logOf(name) {
  const file = path.join(run, 'log', name + '.out');
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
}

async function setUp() {
  const host = await freeLoopbackAddress();
  const [loginPort, gamePort, logPort] = [await freeUdpPort(), await freeUdpPort(), await freeUdpPort()];
  const ports = `LOGIN_PORT: ${loginPort}\nGAME_PORT: ${gamePort}\nLOG_PORT: ${logPort}\n`;
  const login = deploy('login', 'LoginSrv/Gatehost',
    `LOGIN_SERVER_ADDRESS(IPv4): ${host}\nLOGIN_BROADCAST_RECV(IPv4): ${host}\n` +
    `LOGIN_BROADCAST_SEND(IPv4): 127.255.255.255\n${ports}GAME_LOGIN_CHECK: 0\n`);
  fs.copyFileSync(path.join(source, 'LoginSrv/data/LoginCipher.txt'), path.join(run, 'login/LoginCipher.txt'));
  const world = deploy('world', 'GameSrv/core/Worldhost',
    `SERVICE_NAME: GameServer\nSERVER_NO: 1\nCHANNEL_NO: 1\nGAME_SERVER_ADDRESS(IPv4): ${host}\n` +
    `GAME_BROADCAST_RECV(IPv4): ${host}\nGAME_BROADCAST_SEND(IPv4): 127.255.255.255\nGAME_FIREWALL(IPv4): ${host}\n` +
    `GAME_BILLING(IPv4): 0.0.0.0 0\n${ports}`);
  fs.symlinkSync(path.join(source, 'data/Script'), path.join(run, 'world/Script'));
  const agent = deploy('agent', 'AgentDemon/Steward',
    `SERVICE_NAME: AgentDemon\nAGENT_DEMON_ADDRESS(IPv4): ${host}\nAGENT_BROADCAST_ADDRESS(IPv4): 127.255.255.255\n` +
    `${ports}OPERATOR_ALLOW: 127.0.0.0/8\nMANAGE_SERVER: LogDemon ${host}\nMANAGE_SERVER: LoginServer ${host}\n` +
    `MANAGE_SERVER: GameServer ${host}\n`);
  install('LoginServer', login);
  install('GameServer', world, '-DEF', 'GameServer');
  install('AgentDemon', agent, '-DEF', 'AgentDemon');

  const desk = path.join(run, 'helmdesk');
  fs.mkdirSync(desk);
  fs.writeFileSync(path.join(desk, 'Helmdesk.txt'), `NYRA-Test // the title\n${host} -- the one agent\n`);
  helmdesk = spawn(path.join(build, 'Helmdesk/Helmdesk'), ['-HTTP', '127.0.0.1:0'], { cwd: desk, env });
  let output = '';
  helmdesk.stdout.on('data', (chunk) => (output += chunk));
  helmdesk.stderr.on('data', (chunk) => (output += chunk));
  const pageFile = path.join(desk, 'Helmdesk.page');
  const page = await until('the page address', () =>
    fs.existsSync(pageFile) && /^(http:\S+#token=[0-9a-f]{32})\n/.exec(fs.readFileSync(pageFile, 'utf8')), 20_000)
    .catch((error) => { throw new Error(`${error.message}\n${output}`); });
  assert.equal(fs.statSync(pageFile).mode & 0o777, 0o600);
  assert.ok(!output.includes(new URL(page[1]).hash), 'the token stays out of the console output');
  return { host, address: page[1] };
}

async function tearDown() {
  if (browser) await browser.close();
  if (helmdesk && helmdesk.exitCode === null) {
    helmdesk.kill('SIGTERM');
    await until('Helmdesk to end', () => helmdesk.exitCode !== null, 20_000).catch(() => helmdesk.kill('SIGKILL'));
  }
  for (const name of started.reverse()) {
    servicectlRun('stop', name);
    servicectlRun('wait', name, 'stopped', '30000');
  }
  fs.rmSync(run, { recursive: true, force: true });
}

// The row of a table whose cells include the text.
function row(page, table, text) {
  return page.locator(`${table} tbody tr`, { hasText: text });
}

async function cellText(locator, index) {
  return (await locator.locator('td').nth(index).textContent()) ?? '';
}

async function main() {
  const setup = await setUp();
  const origin = new URL(setup.address).origin;
  const token = new URL(setup.address).hash.replace('#token=', '');
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  page.on('dialog', (dialog) => dialog.accept());
  await page.goto(setup.address);

  // The agent, the login server and the world server with their states.
  await until('the title', async () => (await page.locator('#title').textContent()) === 'NYRA-Test');
  const loginRow = row(page, '#login-list', `${setup.host} : 14400`);
  const gameRow = row(page, '#game-list', 'GameServer');
  await until('the login server ON', async () => (await loginRow.count()) === 1 && (await cellText(loginRow, 2)) === 'ON');
  assert.equal(await cellText(loginRow, 3), 'ON', 'the login server\'s agent');
  await until('the world server listed', async () => (await gameRow.count()) === 1 && (await cellText(gameRow, 3)) === 'ON');
  assert.equal(await cellText(gameRow, 8), `${setup.host} : 14600`);
  await page.click('#menu-agent');
  const agentRow = row(page, '#agent-list', setup.host);
  assert.equal(await cellText(agentRow, 1), 'ON');
  await page.click('#agent-close');

  // Each login-mode button sets the mode its label names, read back from the login server's ping reply.
  await loginRow.locator('input[type=checkbox]').check();
  for (const [button, shown] of [['#mode-pf', 'PF'], ['#mode-user', 'USER'], ['#mode-gm', 'GM']]) {
    await page.click(button);
    await until(`UserIn ${shown}`, async () => (await cellText(loginRow, 4)) === shown, 20_000);
    assert.ok(await loginRow.locator('input[type=checkbox]').isChecked(), 'the login row stays checked');
  }

  // A command without the token, or from another page, is refused.
  const refused = await page.evaluate(async () => {
    const post = (headers) => fetch('/api/off', { method: 'POST', headers, body: '{"games":[]}' }).then((r) => r.status);
    return { noToken: await post({ 'Content-Type': 'application/json' }), state: await fetch('/api/state').then((r) => r.status) };
  });
  assert.deepEqual(refused, { noToken: 401, state: 401 });
  const foreign = await fetch(`${origin}/api/off`, {
    method: 'POST', headers: { 'X-Helmdesk-Token': token, Origin: 'http://attacker.example', 'Content-Type': 'application/json' },
    body: '{"games":[]}',
  });
  assert.equal(foreign.status, 403);
  const noOrigin = await fetch(`${origin}/api/off`, { method: 'POST', headers: { 'X-Helmdesk-Token': token }, body: '{}' });
  assert.equal(noOrigin.status, 403);
  assert.equal(await getWithHost(`${origin}/`, `rebound.example:${new URL(origin).port}`), 403);
  assert.ok(servicectlRun('query', 'GameServer').output.includes('running'), 'refused commands stopped nothing');

  await page.screenshot({ path: path.join(artefacts, 'helmdesk.png'), fullPage: true });

  // OFF on the world server stops it through the agent; its row shows the new state. OFF stops the checked
  // login servers too, so the login row is unchecked first.
  await loginRow.locator('input[type=checkbox]').uncheck();
  const gameCheck = gameRow.locator('input[type=checkbox]');
  await page.click('#game-list th[data-column=check]'); // checks every game row, the second click unchecks them
  assert.equal(await gameCheck.isChecked(), true);
  await page.click('#game-list th[data-column=check]');
  assert.equal(await gameCheck.isChecked(), false);
  await gameCheck.check();
  await page.click('#server-off');
  await until('GameServer stopped', () => servicectlRun('query', 'GameServer').output.includes('stopped'), 60_000);
  await until('the row to show the stop', async () => (await cellText(gameRow, 9)) === '서비스 정지', 60_000);
  assert.equal(await cellText(gameRow, 2), 'OFF');
  assert.equal(await gameCheck.isChecked(), false, 'OFF unchecks the row');
  await page.screenshot({ path: path.join(artefacts, 'helmdesk-off.png'), fullPage: true });

  // CLOSE ends the console.
  await page.click('#menu-close');
  await until('Helmdesk to end', () => helmdesk.exitCode !== null, 20_000);
  assert.equal(helmdesk.exitCode, 0);
  assert.equal(await page.locator('.closed').textContent(), 'Helmdesk closed.');
}

// The programs are stopped before ctest's own limit could kill this script and leave them running.
const watchdog = setTimeout(async () => {
  console.error('the browser test ran over its time');
  await tearDown();
  process.exit(1);
}, 240_000);

let failed = false;
try {
  await main();
  console.log('1 passed, 0 failed');
} catch (error) {
  failed = true;
  console.error(error);
  for (const name of ['LoginServer', 'GameServer', 'AgentDemon']) console.error(`--- ${name}\n${logOf(name)}`);
}
clearTimeout(watchdog);
await tearDown();
process.exit(failed ? 1 : 0);
