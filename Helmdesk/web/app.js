'use strict';
// The console page: polls the console's state every second, keeps the operator's check boxes, selection and
// sorting, and sends the commands with the token of this start.

const token = (() => {
  const fromAddress = new URLSearchParams(location.hash.slice(1)).get('token');
  if (fromAddress) {
    sessionStorage.setItem('helmdesk-token', fromAddress);
    history.replaceState(null, '', location.pathname);
  }
  return sessionStorage.getItem('helmdesk-token') || '';
})();

const checkedLogins = new Set();
const checkedGames = new Set();
const selectedAgents = new Set();
const sort = { column: null, ascending: true, checkAll: false };
let state = { logins: [], games: [], agents: [], notices: [], summary: '' };
let lastNotice = 0;
let closed = false;

async function api(path, body) {
  const options = { headers: { 'X-Helmdesk-Token': token } };
  if (body !== undefined) {
    options.method = 'POST';
    options.headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  const response = await fetch(path, options);
  const answer = await response.json().catch(() => ({}));
  if (!response.ok) throw new Error(answer.error || response.statusText);
  return answer;
}

function cell(row, text, className) {
  const td = row.insertCell();
  td.textContent = text;
  if (className) td.className = className;
  return td;
}

function stateClass(text) {
  return text === 'ON' ? 'state-on' : text === 'Error' ? 'state-error' : 'state-off';
}

function checkCell(row, set, id) {
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.checked = set.has(id);
  box.setAttribute('aria-label', 'select');
  box.addEventListener('change', () => (box.checked ? set.add(id) : set.delete(id)));
  row.insertCell().appendChild(box);
}

// Sort keys compare as texts in byte order; numbers as "%3d"; unknown columns compare equal.
function sortKey(server, column) {
  switch (column) {
    case 'state': return server.connected ? 'ON' : 'OFF';
    case 'agent': return server.agentConnected ? 'ON' : 'OFF';
    case 'srvNo': return String(server.srvNo).padStart(3, ' ');
    case 'chnNo': return String(server.chnNo).padStart(3, ' ');
    case 'name': return server.name;
    case 'address': return server.addressText;
    default: return '';
  }
}

function sortedGames() {
  const games = state.games.slice();
  if (!sort.column) return games;
  return games.sort((a, b) => {
    const x = sortKey(a, sort.column), y = sortKey(b, sort.column);
    const order = x < y ? -1 : x > y ? 1 : 0;
    return sort.ascending ? order : -order;
  });
}

// Rebuilds a table's body: one row per item, named by the item's id.
function fillTable(selector, items, fill) {
  const body = document.querySelector(`${selector} tbody`);
  body.replaceChildren();
  for (const item of items) {
    const row = body.insertRow();
    row.dataset.id = item.id;
    fill(row, item);
  }
}

function renderLogins() {
  fillTable('#login-list', state.logins, (row, server) => {
    checkCell(row, checkedLogins, server.id);
    cell(row, server.ping);
    cell(row, server.state, stateClass(server.state));
    cell(row, server.agent, stateClass(server.agent));
    cell(row, server.userIn, 'mode');
    cell(row, server.address);
    cell(row, server.description, 'left');
  });
}

function renderGames() {
  fillTable('#game-list', sortedGames(), (row, server) => {
    checkCell(row, checkedGames, server.id);
    cell(row, server.ping);
    cell(row, server.state, stateClass(server.state));
    cell(row, server.agent, stateClass(server.agent));
    cell(row, String(server.srvNo));
    cell(row, String(server.chnNo));
    cell(row, server.name);
    cell(row, server.user);
    cell(row, server.address);
    cell(row, server.description, 'left');
  });
  for (const th of document.querySelectorAll('#game-list th')) {
    th.classList.toggle('sorted-up', th.dataset.column === sort.column && sort.ascending);
    th.classList.toggle('sorted-down', th.dataset.column === sort.column && !sort.ascending);
  }
}

function renderNotices() {
  for (const notice of state.notices) {
    if (notice.id <= lastNotice) continue;
    lastNotice = notice.id;
    showNotice(notice.caption, notice.text);
  }
}

function showNotice(caption, text) {
  const box = document.createElement('div');
  box.className = 'notice';
  box.setAttribute('role', 'alert');
  const title = document.createElement('strong');
  title.textContent = caption;
  const message = document.createElement('span');
  message.textContent = text;
  const dismiss = document.createElement('button');
  dismiss.type = 'button';
  dismiss.textContent = '×';
  dismiss.setAttribute('aria-label', 'dismiss');
  dismiss.addEventListener('click', () => box.remove());
  box.append(title, message, dismiss);
  document.getElementById('notices').appendChild(box);
}

function render() {
  document.getElementById('title').textContent = state.title;
  document.title = state.title;
  document.getElementById('summary').textContent = state.summary;
  renderLogins();
  renderGames();
  renderNotices();
}

function setLink(ok, text) {
  const link = document.getElementById('link');
  link.textContent = text;
  link.classList.toggle('lost', !ok);
}

async function poll() {
  if (closed) return;
  try {
    state = await api('/api/state');
    setLink(true, 'live');
    render();
  } catch (error) {
    setLink(false, 'console not reachable: ' + error.message);
  }
  setTimeout(poll, 1000);
}

async function command(question, path, body, afterwards) {
  if (!confirm(question)) return;
  try {
    await api(path, body);
    if (afterwards) afterwards();
    render();
  } catch (error) {
    showNotice('ERROR', error.message);
  }
}

function loginMode(question, mode) {
  command(question, '/api/login-mode', { mode, logins: [...checkedLogins] });
}

function serviceCommand(question, path) {
  const logins = [...checkedLogins], games = [...checkedGames];
  command(question, path, { logins, games }, () => {
    checkedLogins.clear();
    checkedGames.clear();
  });
}

function fillAgents() {
  fillTable('#agent-list', state.agents, (row, agent) => {
    row.classList.toggle('selected', selectedAgents.has(agent.id));
    cell(row, agent.address);
    cell(row, agent.state, stateClass(agent.state));
    row.addEventListener('click', () => {
      selectedAgents.has(agent.id) ? selectedAgents.delete(agent.id) : selectedAgents.add(agent.id);
      row.classList.toggle('selected', selectedAgents.has(agent.id));
    });
  });
}

function bind() {
  document.getElementById('mode-pf').addEventListener('click', () => loginMode('PathFinder Login Ok?', 'PF'));
  document.getElementById('mode-user').addEventListener('click', () => loginMode('User Login Ok?', 'USER'));
  document.getElementById('mode-gm').addEventListener('click', () => loginMode('Game Master Login Ok?', 'GM'));
  document.getElementById('server-on').addEventListener('click', () => serviceCommand('Server ON ?', '/api/on'));
  document.getElementById('server-off').addEventListener('click', () => serviceCommand('Server OFF ?', '/api/off'));
  for (const th of document.querySelectorAll('#game-list th')) {
    th.addEventListener('click', () => {
      const column = th.dataset.column;
      if (column === 'check') {
        sort.checkAll = !sort.checkAll;
        for (const server of state.games) sort.checkAll ? checkedGames.add(server.id) : checkedGames.delete(server.id);
      } else if (sort.column === column) {
        sort.ascending = !sort.ascending;
      } else {
        sort.column = column;
        sort.ascending = true;
      }
      renderGames();
    });
  }
  const dialog = document.getElementById('agent-dialog');
  document.getElementById('menu-agent').addEventListener('click', () => {
    fillAgents();
    dialog.showModal();
  });
  document.getElementById('agent-refresh').addEventListener('click', fillAgents);
  document.getElementById('agent-close').addEventListener('click', () => dialog.close());
  document.getElementById('agent-connect').addEventListener('click', async () => {
    try {
      await api('/api/agents/reconnect', { agents: [...selectedAgents] });
    } catch (error) {
      showNotice('ERROR', error.message);
    }
  });
  document.getElementById('menu-close').addEventListener('click', async () => {
    try {
      await api('/api/close', {});
      closed = true;
      document.body.replaceChildren(Object.assign(document.createElement('p'), {
        className: 'closed', textContent: 'Helmdesk closed.' }));
    } catch (error) {
      showNotice('ERROR', error.message);
    }
  });
}

bind();
poll();
