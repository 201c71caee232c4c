# The rarefaction work of bench/rarefaction_vegan.mjs done with vegan:
# rarefy(x, min(rowSums(x))) over all sites, specaccum(x, "exact") and
# estimateR(x). Only the work is timed (proc.time around each run, R's
# start-up and the reading of the table left out).
#
#   Rscript --vanilla bench/rarefaction_vegan.R table.bin sites taxa runs out.bin
#
# table.bin: sites × taxa doubles, little-endian, site by site. Prints the
# median and every run in ms; writes to out.bin, as doubles, the rarefied
# richness of every site, the accumulation's richness and sd, and the five
# rows of estimateR (S.obs, S.chao1, se.chao1, S.ACE, se.ACE), site by site.
suppressPackageStartupMessages(library(vegan))
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
p <- as.integer(args[3])
runs <- as.integer(args[4])
x <- matrix(readBin(args[1], "double", n * p, size = 8, endian = "little"), nrow = n, ncol = p, byrow = TRUE)

work <- function(x) {
  list(
    rare = suppressWarnings(rarefy(x, min(rowSums(x)))),
    acc = specaccum(x, "exact"),
    est = estimateR(x)
  )
}

res <- work(x)
ms <- numeric(runs)
for (i in seq_len(runs)) {
  t0 <- proc.time()[["elapsed"]]
  res <- work(x)
  ms[i] <- (proc.time()[["elapsed"]] - t0) * 1000
}
cat(sprintf("%.6f", median(ms)), "\n")
cat(sprintf("%.6f", ms), "\n")
out <- file(args[5], "wb")
writeBin(as.vector(res$rare), out, size = 8, endian = "little")
writeBin(res$acc$richness, out, size = 8, endian = "little")
writeBin(res$acc$sd, out, size = 8, endian = "little")
writeBin(as.vector(res$est), out, size = 8, endian = "little")
close(out)
