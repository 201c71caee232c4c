# The constrained ordinations of bench/constrained.mjs done with vegan: RDA
# of the Hellinger table and CCA on the 20 variables, their permutation
# tests of the model and of the terms with the permutation matrix given,
# and a Mantel test on 500 sites. Only the work is timed (proc.time around
# each run, R's start-up and the reading of the files left out).
#
#   Rscript --vanilla bench/constrained.R dir runs
#
# dir holds y.bin (n x p doubles, site by site), x.bin (n x q), perm.bin
# (999 x n 1-based positions, as doubles), my.bin (500 x p) and the sizes in
# sizes.txt (n p q m). Prints one line per figure: its name, the median ms,
# then the numbers checked (eigenvalues, F and p).
suppressPackageStartupMessages(library(vegan))
args <- commandArgs(trailingOnly = TRUE)
dir <- args[1]
runs <- as.integer(args[2])
sz <- scan(file.path(dir, "sizes.txt"), quiet = TRUE)
n <- sz[1]; p <- sz[2]; q <- sz[3]; m <- sz[4]
rd <- function(f, r, c) matrix(readBin(file.path(dir, f), "double", r * c, size = 8, endian = "little"), nrow = r, ncol = c, byrow = TRUE)
y <- rd("y.bin", n, p)
x <- as.data.frame(rd("x.bin", n, q))
P <- rd("perm.bin", 999, n)
storage.mode(P) <- "integer"
my <- rd("my.bin", m, p)
mx <- rd("mx.bin", m, 4)
Pm <- rd("permm.bin", 999, m)
storage.mode(Pm) <- "integer"

timed <- function(f) {
  res <- f()
  ms <- numeric(runs)
  for (i in seq_len(runs)) {
    t0 <- proc.time()[["elapsed"]]
    res <- f()
    ms[i] <- (proc.time()[["elapsed"]] - t0) * 1000
  }
  list(res = res, ms = median(ms))
}
out <- function(name, t, nums) cat(name, sprintf("%.3f", t$ms), sprintf("%.17g", nums), "\n")

h <- decostand(y, "hellinger")
r <- timed(function() rda(h ~ ., data = x))
out("rda", r, r$res$CCA$eig)
c <- timed(function() cca(y ~ ., data = x))
out("cca", c, c$res$CCA$eig)
tm <- timed(function() anova(r$res, permutations = P))
tt <- timed(function() anova(r$res, permutations = P, by = "terms"))
out("rda-model", tm, c(tm$res$F[1], tm$res[["Pr(>F)"]][1]))
out("rda-terms", tt, c(tt$res$F[1:q], tt$res[["Pr(>F)"]][1:q]))
d <- vegdist(my, "bray")
e <- dist(scale(mx))
mt <- timed(function() mantel(d, e, permutations = Pm))
out("mantel", mt, c(mt$res$statistic, mt$res$signif))
