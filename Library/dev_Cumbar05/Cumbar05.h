// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Cumbar05 part writes or reads.
#ifndef CUMBAR05_H
#define CUMBAR05_H

#include <intrins.h>

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr P3      = 0xB0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P4      = 0x84;
sfr P5      = 0x85;
sfr P0IO    = 0x86;
sfr P1IO    = 0x88;
sfr P2IO    = 0x89;
sfr P3IO    = 0x8A;
sfr P4IO    = 0x8B;
sfr P5IO    = 0x8C;
sfr P0PU    = 0x8D;
sfr P1PU    = 0x8E;
sfr P2PU    = 0x8F;
sfr P3PU    = 0x91;
sfr P4PU    = 0x92;
sfr P5PU    = 0x93;
// Starts at port 1: this header has no P0OD, although port 0 does have IO and PU names.
sfr P1OD    = 0x94;
sfr P2OD    = 0x95;
sfr P3OD    = 0x96;
sfr P4OD    = 0x97;
sfr P5OD    = 0x98;
// Covers ports 0 to 3 only; there is no P4BPC or P5BPC to go with P4 and P5.
sfr P0BPC   = 0x99;
sfr P1BPC   = 0x9A;
sfr P2BPC   = 0x9B;
sfr P3BPC   = 0x9C;
sfr PSR0    = 0x9D;
sfr P0PC    = 0x9E;
sfr IE1     = 0x9F;
sfr IE2     = 0xA1;
sfr IE3     = 0xA2;
sfr SCCR    = 0xA3;
sfr BCCR    = 0xA4;
sfr BODR    = 0xA5;
sfr EIEDGE  = 0xA6;
sfr EIPOLA  = 0xA7;
sfr EIFLAG  = 0xA9;
sfr EIENAB  = 0xAA;
// No I2C names are declared between EIENAB and this line, unlike in Cumbar03 and Cumbar04, so
// source that uses I2CMR does not build against this header.
sfr IRCC0   = 0xAB;
sfr IRCC1   = 0xAC;
sfr IRCC2   = 0xAD;
sfr SMRR0   = 0xAE;
sfr SMRR1   = 0xAF;
sfr SRLC0   = 0xB1;
sfr SRLC1   = 0xB2;
sfr KITSR   = 0xB3;
sfr CFRH    = 0xB4;
sfr CFRL    = 0xB5;
sfr RMR     = 0xB6;
sfr T0CR    = 0xB7;
sfr T1CR    = 0xB8;
sfr T0DR    = 0xB9;
sfr T1DR    = 0xBA;
sfr PWM1HR  = 0xBB;
sfr PWM1PR  = 0xBC;
sfr PWM1DR  = 0xBD;
sfr T2CR    = 0xBE;
// The L name is one address below the H name, the order sfr16 needs. An sfr16 at 0xBF given 0x1234
// would put 0x34 in T2DRL and 0x12 in T2DRH.
sfr T2DRL   = 0xBF;
sfr T2DRH   = 0xC0;
sfr T3CR    = 0xC1;
sfr T3DRL   = 0xC2;
sfr T3DRH   = 0xC3;
sfr PWM3PRL = 0xC4;
sfr PWM3PRH = 0xC5;
sfr PWM3DRL = 0xC6;
sfr PWM3DRH = 0xC7;
sfr T3CR2   = 0xC8;
sfr UCTRL01 = 0xC9;
sfr UCTRL02 = 0xCA;
sfr UCTRL03 = 0xCB;
sfr UBAUD0  = 0xCC;
sfr USTAT0  = 0xCD;
sfr UDATA0  = 0xCE;
sfr UCTRL11 = 0xCF;
sfr UCTRL12 = 0xD1;
sfr UCTRL13 = 0xD2;
sfr UBAUD1  = 0xD3;
sfr USTAT1  = 0xD4;
sfr UDATA1  = 0xD5;
sfr WDTR    = 0xD6;
sfr WDTMR   = 0xD7;
sfr WTDRH   = 0xD8;
sfr WTDR1   = 0xD9;
sfr WTDR0   = 0xDA;
sfr WTMR    = 0xDB;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
