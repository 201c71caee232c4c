# The tests on site groups of bench/groups.mjs done with vegan and labdsv on
# the same table, levels and permutations: vegdist(x, "bray"),
# adonis2(d ~ g), betadisper(type = "centroid") with permutest, anosim
# (these three with the permutation matrix read from perm.txt), simper
# (permutations = 0) for every pair of levels, and labdsv's indval with
# numitr = permutations + 1 (its own generator: timed, not compared). Only
# the work is timed (proc.time around each part; R's start-up and the
# reading of the files left out).
#
#   Rscript --vanilla bench/groups_vegan.R table.bin sites taxa groups.txt perm.txt
#
# table.bin: sites × taxa doubles, little-endian, site by site; groups.txt
# one level per line; perm.txt one permutation per line, 1-based. Prints
# the times in ms and the statistics and p-values, one per line as
# "name value".
suppressPackageStartupMessages({ library(vegan); library(labdsv) })
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
p <- as.integer(args[3])
x <- matrix(readBin(args[1], "double", n * p, size = 8, endian = "little"), nrow = n, ncol = p, byrow = TRUE)
g <- factor(readLines(args[4]))
P <- unname(as.matrix(read.table(args[5])))
x <- x[, colSums(x) > 0, drop = FALSE]
ms <- function(t) 1000 * (proc.time() - t)[["elapsed"]]

t0 <- proc.time()
d <- vegdist(x, "bray")
ad <- adonis2(d ~ g, permutations = P)
bd <- betadisper(d, g, type = "centroid")
pt <- permutest(bd, permutations = P)
an <- anosim(d, g, permutations = P)
t_tests <- ms(t0)
t0 <- proc.time()
sm <- simper(x, g, permutations = 0)
t_simper <- ms(t0)
t0 <- proc.time()
iv <- indval(x, as.integer(g), numitr = nrow(P) + 1)
t_indval <- ms(t0)

cat("tests_ms", t_tests, "\n")
cat("simper_ms", t_simper, "\n")
cat("indval_ms", t_indval, "\n")
cat("permanova_F", sprintf("%.17g", ad$F[1]), "\n")
cat("permanova_p", sprintf("%.17g", ad[["Pr(>F)"]][1]), "\n")
cat("permdisp_F", sprintf("%.17g", pt$tab$F[1]), "\n")
cat("permdisp_p", sprintf("%.17g", pt$tab[["Pr(>F)"]][1]), "\n")
cat("anosim_R", sprintf("%.17g", an$statistic), "\n")
cat("anosim_p", sprintf("%.17g", an$signif), "\n")
cat("simper_overall", sprintf("%.17g", sum(sapply(sm, function(s) s$overall))), "\n")
