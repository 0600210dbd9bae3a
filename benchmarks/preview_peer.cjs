// The peer's in-process render time: each label rendered after a warm-up, the best mean of
// several rounds, at the same size and density as tandrel-cli's preview. Prints one line a
// label: its path, the wall-clock and the processor milliseconds a render took ("-" for a
// label the peer refused).
//   node preview_peer.cjs PEER_MODULE_DIR ROUNDS RENDERS LABEL...
const path = require("node:path");
const fs = require("node:fs");
const [moduleDir, rounds, renders, ...labels] = process.argv.slice(2);

(async () => {
  const { ready } = require(path.join(moduleDir, "zpl-renderer-js"));
  const { api } = await ready;
  for (const label of labels) {
    const zpl = fs.readFileSync(label, "utf8");
    try {
      await api.zplToBase64Async(zpl, 101.6, 152.4, 8);  // warm-up
    } catch {
      console.log(`${label} - -`);
      continue;
    }
    let best = Infinity;
    let bestCpu = Infinity;
    for (let round = 0; round < Number(rounds); ++round) {
      const start = process.hrtime.bigint();
      const cpu = process.cpuUsage();
      for (let i = 0; i < Number(renders); ++i) {
        await api.zplToBase64Async(zpl, 101.6, 152.4, 8);
      }
      const used = process.cpuUsage(cpu);
      best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6 / Number(renders));
      bestCpu = Math.min(bestCpu, (used.user + used.system) / 1e3 / Number(renders));
    }
    console.log(`${label} ${best.toFixed(3)} ${bestCpu.toFixed(3)}`);
  }
  process.exit(0);
})();
