// The date parser the quick-add bench is set beside: the same lines, each read
// with the clock's own now, the median over ROUNDS of the nanoseconds a line takes.
//
//   node bench/anchors/quickadd-anchor.mjs LINES-FILE [ROUNDS] [MILLISECONDS-PER-ROUND]
import { readFileSync } from "node:fs";
import * as chrono from "chrono-node";

const [file, roundsArg, msArg] = process.argv.slice(2);
const lines = readFileSync(file, "utf8").split("\n").filter((line) => line.length > 0);
const rounds = Math.max(1, Number(roundsArg ?? 5));
const perRound = BigInt(Math.max(1, Number(msArg ?? 300))) * 1_000_000n;

let sink = 0;
const pass = () => {
  for (const line of lines) sink += chrono.parse(line, new Date()).length;
};
// The engine compiles what runs often: warm it up as long as one round.
for (const start = process.hrtime.bigint(); process.hrtime.bigint() - start < perRound; ) pass();
const nsPerLine = [];
for (let r = 0; r < rounds; r++) {
  let parsed = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < perRound) {
    pass();
    parsed += lines.length;
    elapsed = process.hrtime.bigint() - start;
  }
  nsPerLine.push(Number(elapsed) / parsed);
}
nsPerLine.sort((a, b) => a - b);
console.log(Math.round(nsPerLine[Math.floor(nsPerLine.length / 2)]));
if (sink === 0) process.exit(1);
