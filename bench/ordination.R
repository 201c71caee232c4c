# The ordinations of bench/ordination.mjs done with vegan on the same table:
# cmdscale of the Bray-Curtis dissimilarity (eig = TRUE), cca(X),
# rda(decostand(X, "hellinger")) and metaMDS(X, trymax = 20) on Bray-Curtis
# without its automatic transformation. Only the work is timed (proc.time
# around each run; R's start-up and the reading of the table left out).
#
#   Rscript --vanilla bench/ordination.R table.bin sites taxa runs
#
# table.bin: sites × taxa doubles, little-endian, site by site. Prints one
# line per method: its name, the median ms, then its check values (the
# first two eigenvalues, or metaMDS's best stress).
suppressPackageStartupMessages(library(vegan))
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
p <- as.integer(args[3])
runs <- as.integer(args[4])
x <- matrix(readBin(args[1], "double", n * p, size = 8, endian = "little"), nrow = n, ncol = p, byrow = TRUE)
timed <- function(f, k = runs) {
  out <- NULL
  ms <- numeric(k)
  for (i in seq_len(k)) {
    t0 <- proc.time()[["elapsed"]]
    out <- f()
    ms[i] <- 1000 * (proc.time()[["elapsed"]] - t0)
  }
  list(ms = median(ms), out = out)
}
say <- function(name, t, v) cat(name, formatC(t$ms, format = "f", digits = 1), formatC(v, digits = 17, format = "g"), "\n")
t <- timed(function() cmdscale(vegdist(x, "bray"), k = n - 1, eig = TRUE))
say("pcoa", t, t$out$eig[1:2])
t <- timed(function() cca(x))
say("ca", t, t$out$CA$eig[1:2])
t <- timed(function() rda(decostand(x, "hellinger")))
say("pca", t, t$out$CA$eig[1:2])
set.seed(1)
t <- timed(function() metaMDS(x, distance = "bray", k = 2, trymax = 20, autotransform = FALSE, trace = 0), 1)
say("nmds", t, t$out$stress)
