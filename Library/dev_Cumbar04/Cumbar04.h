// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Cumbar04 part writes or reads.
#ifndef CUMBAR04_H
#define CUMBAR04_H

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
sfr P0IO    = 0x84;
sfr P1IO    = 0x85;
sfr P2IO    = 0x86;
// 0x88 is a multiple of 8, so sbit could name single bits of this register. P2IO at 0x86 does not
// allow that.
sfr P3IO    = 0x88;
sfr P0PU    = 0x89;
sfr P1PU    = 0x8A;
sfr P2PU    = 0x8B;
sfr P3PU    = 0x8C;
sfr P0OD    = 0x8D;
sfr P1OD    = 0x8E;
sfr P2OD    = 0x8F;
sfr P3OD    = 0x91;
sfr P0PC    = 0x92;
// None of these three addresses is a multiple of 8, so their bits cannot be declared with sbit.
// Change one enable with a mask, such as IE1 |= 0x01, to leave the other seven bits as they were.
sfr IE1     = 0x93;
sfr IE2     = 0x94;
sfr IE3     = 0x95;
sfr SCCR    = 0x96;
sfr BCCR    = 0x97;
sfr BODR    = 0x98;
sfr EIPS0   = 0x99;
sfr EIPS1   = 0x9A;
sfr EIPS2   = 0x9B;
sfr EIPS3   = 0x9C;
sfr EIPS4   = 0x9D;
sfr EIPS5   = 0x9E;
sfr EIEDGE0 = 0x9F;
// Not directly after EIEDGE0, since 0xA0 between them is P2.
sfr EIEDGE1 = 0xA1;
sfr EIPOLA  = 0xA2;
sfr EIFLAG  = 0xA3;
sfr EIENAB  = 0xA4;
sfr I2CSCLLR= 0xA5;
sfr I2CSCLHR= 0xA6;
sfr I2CSAR  = 0xA7;
sfr I2CSAR1 = 0xA9;
sfr I2CMR   = 0xAA;
sfr IRCC0   = 0xAB;
sfr IRCC1   = 0xAC;
sfr IRCC2   = 0xAD;
// Cumbar03 and Cumbar05 stop at IRCC2, so code that writes IRCC3 or IRCC4 is tied to this header.
sfr IRCC3   = 0xAE;
sfr IRCC4   = 0xAF;
sfr SMRR0   = 0xB1;
sfr SMRR1   = 0xB2;
sfr SRLC0   = 0xB3;
sfr SRLC1   = 0xB4;
sfr KITSR   = 0xB5;
sfr CFRH    = 0xB6;
sfr CFRL    = 0xB7;
sfr RMR     = 0xB8;
sfr PMISC0  = 0xB9;
sfr PMISC1  = 0xBA;
sfr T0CR    = 0xBB;
sfr T1CR    = 0xBC;
sfr T0DR    = 0xBD;
sfr T1DR    = 0xBE;
sfr PWM1HR  = 0xBF;
sfr PWM1PR  = 0xC0;
sfr PWM1DR  = 0xC1;
sfr T2CR    = 0xC2;
sfr T2DRL   = 0xC3;
sfr T2DRH   = 0xC4;
sfr T3CR    = 0xC5;
sfr T3DRL   = 0xC6;
sfr T3DRH   = 0xC7;
sfr PWM3PRL = 0xC8;
sfr PWM3PRH = 0xC9;
sfr PWM3DRL = 0xCA;
sfr PWM3DRH = 0xCB;
sfr T3CR2   = 0xCC;
sfr UCTRL01 = 0xCD;
sfr UCTRL02 = 0xCE;
sfr UCTRL03 = 0xCF;
sfr UBAUD0  = 0xD1;
sfr USTAT0  = 0xD2;
sfr UDATA0  = 0xD3;
sfr WDTR    = 0xD4;
sfr WDTMR   = 0xD5;
sfr WTDRH   = 0xD6;
sfr WTDR1   = 0xD7;
sfr WTDR0   = 0xD8;
sfr WTMR    = 0xD9;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
// Sets EA whatever its earlier state was. A routine that may be called with interrupts already off
// has to save EA and restore it, or this turns them on too early for its caller.
#define sei()   EA = 1

#endif
