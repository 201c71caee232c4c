# The alpha and beta pipeline of bench/vegan_pipeline.mjs done with vegan:
# per site S, N, Shannon H', Simpson 1 - D and D, Margalef and Pielou; the
# binary Jaccard, Morisita-Horn and Bray-Curtis dissimilarities; their three
# average-linkage trees and cophenetic correlations. Only the work is timed
# (proc.time around each run, R's start-up and the reading of the table
# left out).
#
#   Rscript --vanilla bench/vegan_pipeline.R table.bin sites taxa runs out.bin
#
# table.bin: sites × taxa doubles, little-endian, site by site. Prints the
# median and every run in ms, then the three cophenetic correlations;
# writes to out.bin, as doubles, the seven alpha columns (site order), the
# three dissimilarities (dist order: pairs i < j, column by column) and the
# heights of the three trees (as hclust gives them).
suppressPackageStartupMessages(library(vegan))
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
p <- as.integer(args[3])
runs <- as.integer(args[4])
x <- matrix(readBin(args[1], "double", n * p, size = 8, endian = "little"), nrow = n, ncol = p, byrow = TRUE)

pipeline <- function(x) {
  S <- specnumber(x)
  N <- rowSums(x)
  H <- diversity(x, "shannon")
  Simp <- diversity(x, "simpson")
  D <- 1 - Simp
  Mg <- (S - 1) / log(N)
  J <- H / log(S)
  d <- list(
    jac = vegdist(x, method = "jaccard", binary = TRUE),
    mh = vegdist(x, method = "horn"),
    bc = vegdist(x, method = "bray")
  )
  trees <- lapply(d, function(m) hclust(m, method = "average"))
  r <- mapply(function(h, m) cor(cophenetic(h), m), trees, d)
  list(alpha = cbind(S, N, H, Simp, D, Mg, J), d = d, trees = trees, r = r)
}

res <- pipeline(x)
ms <- numeric(runs)
for (i in seq_len(runs)) {
  t0 <- proc.time()[["elapsed"]]
  res <- pipeline(x)
  ms[i] <- (proc.time()[["elapsed"]] - t0) * 1000
}
cat(sprintf("%.6f", median(ms)), "\n")
cat(sprintf("%.6f", ms), "\n")
cat(sprintf("%.17g", res$r), sep = "\n")
out <- file(args[5], "wb")
writeBin(as.vector(res$alpha), out, size = 8, endian = "little")
for (m in res$d) writeBin(as.vector(m), out, size = 8, endian = "little")
for (h in res$trees) writeBin(h$height, out, size = 8, endian = "little")
close(out)
